import { describe, expect, it } from 'vitest'
import { ownedPayload } from './ownedPayload'

describe('ownedPayload', () => {
  const options = { embedded: ['properties'], blankAsAbsent: ['rent_amount', 'lease_start_date', 'lease_end_date'] }

  it('writes blank optional fields as absent and keeps the other texts', () => {
    const form = { name: 'Awa', email: '', rent_amount: '', lease_start_date: '  ', lease_end_date: '2025-06-30', status: 'active' }
    expect(ownedPayload(form, 'user-1', options)).toEqual({
      name: 'Awa',
      email: '',
      rent_amount: null,
      lease_start_date: null,
      lease_end_date: '2025-06-30',
      status: 'active',
      user_id: 'user-1',
    })
  })

  it('drops embedded rows, stamps the signed-in owner and leaves the form state untouched', () => {
    const loaded = { id: 't1', user_id: 'someone-else', rent_amount: 85000, properties: { name: 'Villa Rose' } }
    const payload = ownedPayload(loaded, 'user-1', options)
    expect(payload).toEqual({ id: 't1', user_id: 'user-1', rent_amount: 85000 })
    expect(loaded.properties).toEqual({ name: 'Villa Rose' })
    expect(loaded.user_id).toBe('someone-else')
  })

  it('does not add optional fields that the form never had', () => {
    expect(ownedPayload({ status: 'pending' }, 'u', { blankAsAbsent: ['paid_date'] })).toEqual({ status: 'pending', user_id: 'u' })
  })
})
