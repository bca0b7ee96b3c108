import { describe, expect, it } from 'vitest'
import { newPasswordProblem } from './newPasswordProblem'

describe('newPasswordProblem', () => {
  it.each([
    ['a short password is refused before the two are compared', '12345', 'abcdef', 'Le mot de passe doit contenir au moins 6 caractères'],
    ['an empty password counts as short', '', '', 'Le mot de passe doit contenir au moins 6 caractères'],
    ['six characters are enough', '123456', '123456', null],
    ['a different confirmation', '1234567', '1234568', 'Les mots de passe ne correspondent pas'],
    ['the comparison is exact', 'Secret1', 'secret1', 'Les mots de passe ne correspondent pas'],
  ])('%s', (_case, password, confirmation, expected) => {
    expect(newPasswordProblem(password, confirmation)).toBe(expected)
  })
})
