import { describe, expect, it } from 'vitest'
import { userChipText } from './userChipText'

describe('userChipText', () => {
  it.each([
    ['no profile', null, { name: 'Utilisateur', role: 'Membre', initial: 'U' }],
    [
      'full name and role',
      { id: '1', full_name: 'awa Diop', email: 'x@y.sn', role: 'owner' },
      { name: 'awa Diop', role: 'Owner', initial: 'A' },
    ],
    [
      'empty full name falls back to the e-mail local part',
      { id: '1', full_name: '', email: 'marie.k@exemple.ci', role: '' },
      { name: 'marie.k', role: 'Membre', initial: 'M' },
    ],
    [
      'only the first underscore becomes a space',
      { id: '1', full_name: null, email: 'a@b.c', role: 'super_admin' },
      { name: 'a', role: 'Super Admin', initial: 'A' },
    ],
    [
      'a role with two underscores',
      { id: '1', email: 'b@c.d', role: 'property_manager_x' },
      { name: 'b', role: 'Property Manager_x', initial: 'B' },
    ],
    [
      'an e-mail starting with "@" has an empty local part',
      { id: '1', email: '@exemple.ci' },
      { name: 'Utilisateur', role: 'Membre', initial: '@' },
    ],
    [
      'an accented initial is upper-cased',
      { id: '1', full_name: 'élodie' },
      { name: 'élodie', role: 'Membre', initial: 'É' },
    ],
  ])('%s', (_case, profile, expected) => {
    expect(userChipText(profile)).toEqual(expected)
  })
})
