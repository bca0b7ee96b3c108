import { describe, expect, it } from 'vitest'
import { matchesSearch, searchItems } from './textSearch'

describe('matchesSearch', () => {
  it.each([
    ['', [], true],
    ['', [null], true],
    ['rés', ['Résidence Ivoire'], true],
    ['RÉSIDENCE', ['Résidence Ivoire'], true],
    ['ivoire', [null, undefined, 'Résidence Ivoire'], true],
    ['cocody', ['Villa', 'Rue 12, Cocody'], true],
    ['plateau', ['Villa', 'Cocody'], false],
    ['null', [null], false],
    [' ', ['AB'], false],
    ['a b', ['A B'], true],
  ] as const)('%j in %j → %j', (search, fields, matched) => {
    expect(matchesSearch(search, fields)).toBe(matched)
  })
})

describe('searchItems', () => {
  it('keeps the given order and reads only the named fields', () => {
    const items = [
      { name: 'Beta', note: 'zeta' },
      { name: 'Alpha', note: 'x' },
      { name: 'Zeta', note: 'y' },
    ]
    expect(searchItems(items, 'ZET', (item) => [item.name]).map((item) => item.name)).toEqual(['Zeta'])
    expect(searchItems(items, 'a', (item) => [item.name]).map((item) => item.name)).toEqual(['Beta', 'Alpha', 'Zeta'])
  })
})
