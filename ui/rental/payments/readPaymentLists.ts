import { DataClient } from '../../core/data/client'
import type { Payment, Property, Tenant } from '../shared'

export interface PaymentLists {
  payments: Payment[]
  tenants: Tenant[]
  properties: Property[]
}

/**
 * The page's three lists, read one after another (each even when an earlier one failed); null
 * when any read failed.
 */
export async function readPaymentLists(): Promise<PaymentLists | null> {
  const payments = await DataClient.from('payments')
    .select('*, tenants(name), properties(name)')
    .order('due_date', { ascending: false })
  const tenants = await DataClient.from('tenants').select('*')
  const properties = await DataClient.from('properties').select('*')
  if (payments.error || tenants.error || properties.error) return null
  return {
    payments: payments.data as Payment[],
    tenants: tenants.data as Tenant[],
    properties: properties.data as Property[],
  }
}
