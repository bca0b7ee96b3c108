import type { StoredAmount } from '../../core/format'

/** An embedded related row carrying its name; null when the link is empty or not visible. */
export interface NamedRelation {
  name: string | null
}

/** Row of `properties`. */
export interface Property {
  id: string
  user_id?: string | null
  name: string | null
  type: string | null
  address: string | null
  units: number | null
  created_at?: string | null
  updated_at?: string | null
}

/** Row of `tenants`; `properties` is present when the read embeds `properties(name)`. */
export interface Tenant {
  id: string
  user_id?: string | null
  name: string | null
  email?: string | null
  phone?: string | null
  property_id: string | null
  unit?: string | null
  rent_amount?: StoredAmount
  lease_start_date?: string | null
  lease_end_date?: string | null
  status?: string | null
  created_at?: string | null
  updated_at?: string | null
  properties?: NamedRelation | null
}

/** Row of `contracts`, with `tenants(name)` and `properties(name)` when the read embeds them. */
export interface Contract {
  id: string
  user_id?: string | null
  tenant_id: string | null
  property_id: string | null
  start_date: string | null
  end_date: string | null
  rent_amount: StoredAmount
  deposit?: StoredAmount
  status: string | null
  created_at?: string | null
  updated_at?: string | null
  tenants?: NamedRelation | null
  properties?: NamedRelation | null
}

/** Row of `payments`, with `tenants(name)` and `properties(name)` when the read embeds them. */
export interface Payment {
  id: string
  user_id?: string | null
  tenant_id: string | null
  property_id: string | null
  amount: StoredAmount
  due_date: string | null
  status: string | null
  paid_date?: string | null
  method?: string | null
  reference?: string | null
  created_at?: string | null
  updated_at?: string | null
  tenants?: NamedRelation | null
  properties?: NamedRelation | null
}

/** The tables that the rental registers write, each row carrying its owner's `user_id`. */
export type RentalTable = 'properties' | 'tenants' | 'contracts' | 'payments'
