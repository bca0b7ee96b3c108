import { ownedPayload, type RowPayload } from '../shared/ownedPayload'
import type { Payment } from '../shared/records'
import type { PaymentFormState } from './payment'

export function newPaymentForm(): PaymentFormState {
  return { status: 'pending', tenant_id: '', property_id: '', amount: '', due_date: '', method: '', reference: '' }
}

/** The form for an opening dialog: empty for a new payment, a copy of the row for an edited one. */
export function paymentFormFor(payment: Payment | null): PaymentFormState {
  return payment ? { ...payment } : newPaymentForm()
}

/**
 * The row to write: the payment's own columns, owned by the signed-in user, hidden fields
 * included. A cleared payment date, and the empty property of a tenant who has none, are written
 * as absent (the service takes no empty text for a date or an id); a date never typed is not sent.
 */
export function paymentPayload(form: PaymentFormState, userId: string): RowPayload {
  return ownedPayload(form, userId, { embedded: ['tenants', 'properties'], blankAsAbsent: ['paid_date', 'property_id'] })
}
