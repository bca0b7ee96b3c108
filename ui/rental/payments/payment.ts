import type { NamedRelation, StatusLook } from '../shared'

/** What the payment form edits: a new payment's fields, or a copy of the loaded row. */
export interface PaymentFormState {
  id?: string
  tenant_id: string | null
  property_id: string | null
  amount: number | string | null | undefined
  due_date: string | null
  status: string | null
  /** Absent on a new payment until the user types a date. */
  paid_date?: string | null
  method?: string | null
  reference?: string | null
  tenants?: NamedRelation | null
  properties?: NamedRelation | null
  [column: string]: unknown
}

/** The statuses the form offers, in its order. */
export const PAYMENT_STATUS_OPTIONS = [
  { value: 'pending', label: 'En attente' },
  { value: 'paid', label: 'Payé' },
  { value: 'overdue', label: 'En retard' },
  { value: 'paid_late', label: 'Payé en retard' },
] as const

/** The status filter's choices, in its order; "all" shows every payment. */
export const PAYMENT_STATUS_FILTERS = [
  { value: 'all', label: 'Tous les statuts' },
  { value: 'paid', label: 'Payé' },
  { value: 'pending', label: 'En attente' },
  { value: 'overdue', label: 'En retard' },
  { value: 'paid_late', label: 'Payé en retard' },
] as const

/** The badge a row draws for a status; any status it does not know is a grey clock. */
export function paymentStatusBadge(status: string | null | undefined): StatusLook {
  switch (status) {
    case 'pending':
      return { tone: 'blue', icon: 'clock' }
    case 'paid':
      return { tone: 'green', icon: 'check' }
    case 'overdue':
      return { tone: 'red', icon: 'alert' }
    case 'paid_late':
      return { tone: 'yellow', icon: 'check' }
    default:
      return { tone: 'grey', icon: 'clock' }
  }
}

/** Date, method and reference of a payment are asked only once it is paid (on time or late). */
export function asksPaymentDetails(status: string | null | undefined): boolean {
  return typeof status === 'string' && status.startsWith('paid')
}
