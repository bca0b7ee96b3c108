import { matchesSearch } from '../../core/search'
import type { Tenant } from '../shared'

type ListedTenant = Pick<Tenant, 'name' | 'email' | 'properties'>

/** The tenants whose name, e-mail or property name hold the search text, in list order. */
export function visibleTenants<T extends ListedTenant>(tenants: readonly T[], search: string): T[] {
  return tenants.filter((tenant) => matchesSearch(search, [tenant.name, tenant.email, tenant.properties?.name]))
}
