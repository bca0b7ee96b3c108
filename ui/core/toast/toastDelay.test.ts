import { describe, expect, it } from 'vitest'
import { toastDelay } from './toastDelay'

describe('toast delay', () => {
  it.each([
    [undefined, 5000],
    [0, 5000],
    [Number.NaN, 5000],
    [6000, 6000],
    [1, 1],
    [-20, 0],
    [Infinity, null],
    [2 ** 40, null],
  ])('duration %s gives %s', (duration, expected) => {
    expect(toastDelay(duration)).toBe(expected)
  })
})
