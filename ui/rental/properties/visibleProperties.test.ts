import { describe, expect, it } from 'vitest'
import { visibleProperties } from './visibleProperties'

const properties = [
  { id: 'p1', name: 'Villa Les Palmiers', address: 'Cocody, Abidjan', type: 'Villa' },
  { id: 'p2', name: 'Résidence Ivoire', address: 'Plateau', type: 'Appartement' },
  { id: 'p3', name: 'Studio Marcory', address: null, type: 'villa' },
  { id: 'p4', name: null, address: 'Zone 4', type: null },
  { id: 'p5', name: 'Hôtel du Lac', address: 'Yamoussoukro', type: 'Hotel' },
  { id: 'p6', name: 'Bureau', address: 'Treichville', type: 'Entrepôt' },
]

describe('visibleProperties', () => {
  it.each([
    ['', 'all', ['p1', 'p2', 'p3', 'p4', 'p5', 'p6']],
    ['VILLA', 'all', ['p1']],
    ['abidjan', 'all', ['p1']],
    ['zone', 'all', ['p4']],
    ['appartement', 'all', []],
    ['', 'Villa', ['p1', 'p3']],
    ['marcory', 'Villa', ['p3']],
    ['palmiers', 'Appartement', []],
    ['', 'Hotel', ['p5']],
    ['', 'Studio', []],
    ['', 'Commercial', []],
  ])('search %j, type %j → %j', (search, type, ids) => {
    expect(visibleProperties(properties, search, type).map((property) => property.id)).toEqual(ids)
  })

  it('shows a type none of the filters names only under "all"', () => {
    expect(visibleProperties(properties, 'bureau', 'all').map((property) => property.id)).toEqual(['p6'])
    for (const type of ['Villa', 'Appartement', 'Studio', 'Maison', 'Commercial', 'Hotel']) {
      expect(visibleProperties(properties, 'bureau', type)).toEqual([])
    }
  })
})
