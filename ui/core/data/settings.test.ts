import { describe, expect, it } from 'vitest'
import { checkDataServiceSettings } from './settings'

const KEY = 'eyJhbGciOiJIUzI1NiJ9.e30.signature'

describe('data-service settings', () => {
  it.each([
    ['https://abc.supabase.co/', 'https://abc.supabase.co'],
    ['https://abc.supabase.co', 'https://abc.supabase.co'],
    ['http://127.0.0.1:54321/', 'http://127.0.0.1:54321'],
    ['  http://127.0.0.1:54321/  ', 'http://127.0.0.1:54321'],
  ])('accepts %j as base URL %j', (url, expected) => {
    expect(checkDataServiceSettings({ url, publicKey: KEY })).toEqual({
      ok: true,
      settings: { url: expected, publicKey: KEY },
    })
  })

  it.each([
    ['missing URL', { url: undefined, publicKey: KEY }, ['VITE_DATA_SERVICE_URL', 'est vide']],
    ['empty URL', { url: '', publicKey: KEY }, ['VITE_DATA_SERVICE_URL', 'est vide']],
    ['blank key', { url: 'https://abc.supabase.co', publicKey: '   ' }, ['VITE_DATA_SERVICE_PUBLIC_KEY']],
    ['missing key', { url: 'https://abc.supabase.co', publicKey: undefined }, ['VITE_DATA_SERVICE_PUBLIC_KEY']],
    [
      'both empty',
      { url: '', publicKey: '' },
      ['VITE_DATA_SERVICE_URL', 'VITE_DATA_SERVICE_PUBLIC_KEY'],
    ],
    ['URL that is not a web address', { url: 'abc.supabase.co', publicKey: KEY }, ['http ou https']],
    ['URL with another scheme', { url: 'ftp://abc.supabase.co', publicKey: KEY }, ['http ou https']],
  ])('refuses a %s with a French explanation', (_case, raw, fragments) => {
    const result = checkDataServiceSettings(raw)
    expect(result.ok).toBe(false)
    if (result.ok) return
    expect(result.problem).toMatch(/^Configuration incomplète : /)
    for (const fragment of fragments) expect(result.problem).toContain(fragment)
  })
})
