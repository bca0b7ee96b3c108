import { searchItems } from '../../core/search'
import type { Contract } from '../shared'

/** Contracts whose tenant or property name holds the search text, in any case, in list order. */
export function visibleContracts(contracts: readonly Contract[], search: string): Contract[] {
  return searchItems(contracts, search, (contract) => [contract.tenants?.name, contract.properties?.name])
}
