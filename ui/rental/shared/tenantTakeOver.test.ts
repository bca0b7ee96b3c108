import { describe, expect, it } from 'vitest'
import { tenantTakeOver, type TenantReference } from './tenantTakeOver'

const tenants: TenantReference[] = [
  { id: 'awa', property_id: 'villa', rent_amount: 150000 },
  { id: 'koffi', property_id: 'studio', rent_amount: 0 },
  { id: 'ines', property_id: 'studio', rent_amount: null },
  { id: 'yao', property_id: '', rent_amount: '90000' },
  { id: 'zero-text', property_id: 'villa', rent_amount: '0' },
]

describe('tenantTakeOver', () => {
  it.each([
    ['awa', { property_id: 'villa', rent: 150000 }],
    ['koffi', { property_id: 'studio', rent: '' }],
    ['ines', { property_id: 'studio', rent: '' }],
    ['yao', { property_id: '', rent: '90000' }],
    ['zero-text', { property_id: 'villa', rent: '' }],
    ['', null],
    [null, null],
    ['unknown', null],
  ])('tenant %j → %j', (tenantId, expected) => {
    expect(tenantTakeOver(tenants, tenantId)).toEqual(expected)
  })
})
