import { DataClient } from '../../core/data/client'
import type { Contract, Property, Tenant } from '../shared'

export interface ContractLists {
  contracts: Contract[]
  tenants: Tenant[]
  properties: Property[]
}

/**
 * The page's three lists, read one after another (each even when an earlier one failed); null
 * when any read failed.
 */
export async function readContractLists(): Promise<ContractLists | null> {
  const contracts = await DataClient.from('contracts')
    .select('*, tenants(name), properties(name)')
    .order('created_at', { ascending: false })
  const tenants = await DataClient.from('tenants').select('*')
  const properties = await DataClient.from('properties').select('*')
  if (contracts.error || tenants.error || properties.error) return null
  return {
    contracts: contracts.data as Contract[],
    tenants: tenants.data as Tenant[],
    properties: properties.data as Property[],
  }
}
