import type { NamedRelation, StatusLook } from '../shared'

/** What the contract form edits: a new contract's fields, or a copy of the loaded row. */
export interface ContractFormState {
  id?: string
  tenant_id: string | null
  property_id: string | null
  start_date: string | null
  end_date: string | null
  rent_amount: number | string | null | undefined
  deposit?: number | string | null
  status: string | null
  tenants?: NamedRelation | null
  properties?: NamedRelation | null
  [column: string]: unknown
}

/** The statuses the form offers, in its order. */
export const CONTRACT_STATUS_OPTIONS = [
  { value: 'active', label: 'Actif' },
  { value: 'expired', label: 'Expiré' },
  { value: 'terminated', label: 'Résilié' },
] as const

/** The tile a card draws for a status; any status it does not know is a grey clock. */
export function contractStatusTile(status: string | null | undefined): StatusLook {
  switch (status) {
    case 'active':
      return { tone: 'green', icon: 'check' }
    case 'expired':
      return { tone: 'red', icon: 'warning' }
    case 'expiring_soon':
      return { tone: 'yellow', icon: 'warning' }
    default:
      return { tone: 'grey', icon: 'clock' }
  }
}
