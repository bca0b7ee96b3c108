import { describe, expect, it } from 'vitest'
import type { Contract } from '../shared'
import { contractStatusTile } from './contract'
import { contractFormFor, contractPayload, newContractForm } from './contractForm'
import { visibleContracts } from './visibleContracts'

function contract(fields: Partial<Contract> & { id: string }): Contract {
  return { tenant_id: 't', property_id: 'p', start_date: '2024-01-01', end_date: '2025-01-01', rent_amount: 1, status: 'active', ...fields }
}

const contracts: Contract[] = [
  contract({ id: 'c1', tenants: { name: 'Awa Traoré' }, properties: { name: 'Villa Cocody' }, rent_amount: 150000 }),
  contract({ id: 'c2', tenants: null, properties: { name: 'Studio Plateau' } }),
  contract({ id: 'c3', tenants: { name: 'Koffi Yao' }, properties: null }),
  contract({ id: 'c4', tenants: { name: null }, properties: { name: 'Résidence ÉLITE' } }),
]

describe('visibleContracts', () => {
  it.each([
    ['an empty search keeps every contract in order', '', ['c1', 'c2', 'c3', 'c4']],
    ['a tenant name in another case', 'AWA', ['c1']],
    ['a property name in the middle', 'plat', ['c2']],
    ['accented capitals are lower-cased too', 'élite', ['c4']],
    ['a letter found in tenant or property names', 'i', ['c1', 'c2', 'c3', 'c4']],
    ['the placeholder for a missing tenant is not searched', 'inconnu', []],
    ['the rent is not searched', '150000', []],
    ['nothing matches', 'zzz', []],
  ])('%s', (_case, search, ids) => {
    expect(visibleContracts(contracts, search).map((contract) => contract.id)).toEqual(ids)
  })
})

describe('contractStatusTile', () => {
  it.each([
    ['active', 'green', 'check'],
    ['expired', 'red', 'warning'],
    ['expiring_soon', 'yellow', 'warning'],
    ['terminated', 'grey', 'clock'],
    ['archived', 'grey', 'clock'],
    [null, 'grey', 'clock'],
  ])('%s → %s %s', (status, tone, icon) => {
    expect(contractStatusTile(status)).toEqual({ tone, icon })
  })
})

describe('contract form and payload', () => {
  it('a new contract starts empty and active', () => {
    expect(contractFormFor(null)).toEqual(newContractForm())
    expect(newContractForm()).toEqual({
      tenant_id: '',
      property_id: '',
      start_date: '',
      end_date: '',
      rent_amount: '',
      deposit: '',
      status: 'active',
    })
  })

  it('a new contract writes its fields with the user as owner, a blank deposit as absent', () => {
    const form = { ...newContractForm(), tenant_id: 't1', property_id: 'p1', start_date: '2024-01-01', end_date: '2023-12-31', rent_amount: 150000 }
    expect(contractPayload(form, 'u1')).toEqual({
      tenant_id: 't1',
      property_id: 'p1',
      start_date: '2024-01-01',
      end_date: '2023-12-31',
      rent_amount: 150000,
      deposit: null,
      status: 'active',
      user_id: 'u1',
    })
  })

  it('a tenant without a property leaves the property absent rather than an empty id', () => {
    expect(contractPayload({ ...newContractForm(), tenant_id: 't4' }, 'u1').property_id).toBeNull()
  })

  it('an edited contract writes back its own columns, not the embedded names, and takes the new owner', () => {
    const loaded: Contract = {
      id: 'c1',
      user_id: 'someone',
      tenant_id: 't1',
      property_id: 'p1',
      start_date: '2024-01-01',
      end_date: '2025-01-01',
      rent_amount: 150000,
      deposit: 300000,
      status: 'expired',
      created_at: '2024-01-01T10:00:00Z',
      tenants: { name: 'Awa' },
      properties: { name: 'Villa' },
    }
    const form = contractFormFor(loaded)
    expect(form).not.toBe(loaded)
    const payload = contractPayload({ ...form, deposit: '250000' }, 'u1')
    expect(payload).toEqual({
      id: 'c1',
      user_id: 'u1',
      tenant_id: 't1',
      property_id: 'p1',
      start_date: '2024-01-01',
      end_date: '2025-01-01',
      rent_amount: 150000,
      deposit: '250000',
      status: 'expired',
      created_at: '2024-01-01T10:00:00Z',
    })
  })
})
