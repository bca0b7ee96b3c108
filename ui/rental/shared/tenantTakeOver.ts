import { useEffect, useRef } from 'react'
import { amountValue, type StoredAmount } from '../../core/format'

/** What a form needs of a tenant to take over its property and rent. */
export interface TenantReference {
  id: string
  property_id: string | null
  rent_amount?: StoredAmount
}

export interface TenantTakeOver {
  /** The tenant's property, as stored (even when empty). */
  property_id: string | null
  /** The tenant's rent as stored, or an empty text when the tenant has none or zero. */
  rent: number | string
}

/** The property and rent that choosing this tenant puts into a form; null when none is found. */
export function tenantTakeOver(tenants: readonly TenantReference[], tenantId: string | null | undefined): TenantTakeOver | null {
  if (!tenantId) return null
  const tenant = tenants.find((candidate) => candidate.id === tenantId)
  if (!tenant) return null
  const rent = tenant.rent_amount
  return {
    property_id: tenant.property_id,
    rent: rent === null || rent === undefined || amountValue(rent) === 0 ? '' : rent,
  }
}

/**
 * Applies the tenant take-over whenever the chosen tenant or the tenant list changes, the
 * opening of a form on a saved record included. Going back to no tenant changes nothing.
 */
export function useTenantTakeOver(
  tenantId: string | null | undefined,
  tenants: readonly TenantReference[],
  apply: (takeOver: TenantTakeOver) => void,
): void {
  const applyRef = useRef(apply)
  applyRef.current = apply
  useEffect(() => {
    const takeOver = tenantTakeOver(tenants, tenantId)
    if (takeOver) applyRef.current(takeOver)
  }, [tenantId, tenants])
}
