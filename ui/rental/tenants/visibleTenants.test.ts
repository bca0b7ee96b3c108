import { describe, expect, it } from 'vitest'
import { visibleTenants } from './visibleTenants'

const tenants = [
  { id: 't1', name: 'Awa Koné', email: 'awa@exemple.ci', phone: '0707070707', unit: 'A1', properties: { name: 'Résidence Ivoire' } },
  { id: 't2', name: 'Koffi Yao', email: null, phone: '0505', unit: 'B2', properties: null },
  { id: 't3', name: null, email: 'ines@exemple.ci', phone: null, unit: null, properties: { name: null } },
  { id: 't4', name: 'Jean Traoré', email: '', phone: null, unit: null },
]

describe('visibleTenants', () => {
  it.each([
    ['', ['t1', 't2', 't3', 't4']],
    ['koné', ['t1']],
    ['KOFFI', ['t2']],
    ['exemple.ci', ['t1', 't3']],
    ['ivoire', ['t1']],
    ['o', ['t1', 't2', 't4']],
    // Phone, unit and rent are not searched; missing texts never match a word.
    ['0505', []],
    ['B2', []],
    ['null', []],
  ])('search %j → %j', (search, ids) => {
    expect(visibleTenants(tenants, search).map((tenant) => tenant.id)).toEqual(ids)
  })
})
