import { describe, expect, it } from 'vitest'
import type { Payment } from '../shared'
import { asksPaymentDetails, paymentStatusBadge } from './payment'
import { newPaymentForm, paymentFormFor, paymentPayload } from './paymentForm'
import { visiblePayments } from './visiblePayments'

function payment(fields: Partial<Payment> & { id: string }): Payment {
  return { tenant_id: 't', property_id: 'p', amount: 1, due_date: '2024-01-05', status: 'pending', ...fields }
}

const payments: Payment[] = [
  payment({ id: 'p1', status: 'paid', tenants: { name: 'Awa Traoré' }, properties: { name: 'Villa Cocody' }, amount: 150000, method: 'Wave', reference: 'REF-77' }),
  payment({ id: 'p2', status: 'paid_late', tenants: null, properties: { name: 'Studio Plateau' } }),
  payment({ id: 'p3', status: 'pending', tenants: { name: 'Koffi Yao' }, properties: null }),
  payment({ id: 'p4', status: 'overdue', tenants: { name: 'Mariam' }, properties: { name: 'Villa Riviera' } }),
]

describe('visiblePayments', () => {
  it.each([
    ['no search and every status', '', 'all', ['p1', 'p2', 'p3', 'p4']],
    ['"paid" leaves out the payments paid late', '', 'paid', ['p1']],
    ['"paid_late" leaves out the payments paid on time', '', 'paid_late', ['p2']],
    ['a tenant name in another case', 'KOFFI', 'all', ['p3']],
    ['a payment without a tenant is found by its property', 'plateau', 'all', ['p2']],
    ['a payment without a property is found by its tenant', 'yao', 'all', ['p3']],
    ['search and filter together', 'villa', 'overdue', ['p4']],
    ['a search matching only filtered-out rows', 'villa', 'pending', []],
    ['the placeholders are not searched', 'inconnu', 'all', []],
    ['amount, method and reference are not searched', '150000', 'all', []],
    ['a method is not searched', 'wave', 'all', []],
    ['a reference is not searched', 'ref-77', 'all', []],
  ])('%s', (_case, search, status, ids) => {
    expect(visiblePayments(payments, search, status).map((payment) => payment.id)).toEqual(ids)
  })
})

describe('payment status', () => {
  it.each([
    ['pending', 'blue', 'clock'],
    ['paid', 'green', 'check'],
    ['overdue', 'red', 'alert'],
    ['paid_late', 'yellow', 'check'],
    ['refunded', 'grey', 'clock'],
    [undefined, 'grey', 'clock'],
  ])('%s → %s %s', (status, tone, icon) => {
    expect(paymentStatusBadge(status)).toEqual({ tone, icon })
  })

  it.each([
    ['paid', true],
    ['paid_late', true],
    ['pending', false],
    ['overdue', false],
    ['', false],
    [null, false],
  ])('"%s" asks for the payment details: %s', (status, asks) => {
    expect(asksPaymentDetails(status)).toBe(asks)
  })
})

describe('payment form and payload', () => {
  it('a new payment starts pending, with no payment date', () => {
    const form = paymentFormFor(null)
    expect(form).toEqual(newPaymentForm())
    expect(form.status).toBe('pending')
    expect('paid_date' in form).toBe(false)
  })

  it('a new payment never given a payment date does not send one', () => {
    const form = { ...newPaymentForm(), tenant_id: 't1', property_id: 'p1', amount: '150000', due_date: '2024-01-05' }
    expect(paymentPayload(form, 'u1')).toEqual({
      tenant_id: 't1',
      property_id: 'p1',
      amount: '150000',
      due_date: '2024-01-05',
      status: 'pending',
      method: '',
      reference: '',
      user_id: 'u1',
    })
  })

  it('a cleared payment date is written as absent; hidden details keep their values', () => {
    const form = { ...newPaymentForm(), tenant_id: 't1', amount: 5000, due_date: '2024-01-05', paid_date: '', method: 'Mobile Money' }
    const payload = paymentPayload(form, 'u1')
    expect(payload.paid_date).toBeNull()
    expect(payload.method).toBe('Mobile Money')
    expect(payload.property_id).toBeNull()
  })

  it('an edited payment writes back its own columns, not the embedded names, and takes the new owner', () => {
    const loaded: Payment = {
      id: 'p1',
      user_id: 'someone',
      tenant_id: 't1',
      property_id: 'p1',
      amount: 150000,
      due_date: '2024-01-05',
      status: 'paid',
      paid_date: '2024-01-04',
      method: 'Espèces',
      reference: null,
      created_at: '2024-01-01T10:00:00Z',
      tenants: { name: 'Awa' },
      properties: null,
    }
    const payload = paymentPayload(paymentFormFor(loaded), 'u1')
    expect(payload).toEqual({
      id: 'p1',
      user_id: 'u1',
      tenant_id: 't1',
      property_id: 'p1',
      amount: 150000,
      due_date: '2024-01-05',
      status: 'paid',
      paid_date: '2024-01-04',
      method: 'Espèces',
      reference: null,
      created_at: '2024-01-01T10:00:00Z',
    })
  })
})
