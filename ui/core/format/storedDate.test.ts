import { afterEach, describe, expect, it, vi } from 'vitest'
import { formatStoredDate } from './storedDate'

describe('formatStoredDate', () => {
  it.each([
    ['2024-01-15', '15/01/2024'],
    ['2024-12-31', '31/12/2024'],
    ['2024-02-29T00:00:00+00:00', '29/02/2024'],
    ['2024-03-01T23:30:00Z', '01/03/2024'],
    [null, ''],
    [undefined, ''],
    ['', ''],
    ['demain', 'demain'],
    ['2024-13-01', '2024-13-01'],
  ])('%j → %j', (stored, shown) => {
    expect(formatStoredDate(stored)).toBe(shown)
  })

  describe('in time zones far from UTC', () => {
    afterEach(() => {
      vi.unstubAllEnvs()
    })

    it.each(['America/Los_Angeles', 'Pacific/Kiritimati', 'Pacific/Pago_Pago', 'UTC'])('%s shows the stored day', (zone) => {
      vi.stubEnv('TZ', zone)
      expect(formatStoredDate('2024-01-15')).toBe('15/01/2024')
      expect(formatStoredDate('2024-01-01')).toBe('01/01/2024')
    })

    it('is a real trap: a Date read of the text moves the day west of UTC', () => {
      vi.stubEnv('TZ', 'America/Los_Angeles')
      expect(new Date('2024-01-15').getDate()).toBe(14)
      expect(formatStoredDate('2024-01-15')).toBe('15/01/2024')
    })
  })
})
