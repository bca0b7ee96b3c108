import { describe, expect, it } from 'vitest'
import { unitCountFromText } from './unitCount'

describe('unitCountFromText', () => {
  it.each([
    ['3.7', 3],
    ['2.5', 2],
    ['12', 12],
    ['1', 1],
    ['0', 0],
    ['-2', -2],
    ['1e3', 1],
    ['', ''],
    ['.5', ''],
    ['abc', ''],
  ])('%j → %j', (text, units) => {
    expect(unitCountFromText(text)).toBe(units)
  })
})
