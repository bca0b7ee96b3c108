import { describe, expect, it } from 'vitest'
import { isRecoveryFragment } from './recoveryLink'

describe('isRecoveryFragment', () => {
  it.each([
    ['#access_token=a.b.c&expires_in=3600&refresh_token=r&token_type=bearer&type=recovery', true],
    ['type=recovery', true],
    ['#type=signup&access_token=x', false],
    ['#type=Recovery', false],
    ['#error=access_denied&error_code=otp_expired&error_description=Email+link+is+invalid', false],
    ['#type=recovery%20', false],
    ['', false],
    ['#', false],
  ])('%s → %s', (hash, expected) => {
    expect(isRecoveryFragment(hash)).toBe(expected)
  })
})
