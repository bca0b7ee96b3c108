import { describe, expect, it } from 'vitest'
import { DEFAULT_BRANDING, frameBrandingFrom, signInBrandingFrom } from './branding'

describe('branding rules', () => {
  it('the frame puts the default in place of every empty or missing field', () => {
    expect(frameBrandingFrom({ app_name: '', logo_url: null, primary_color: '#112233' })).toEqual({
      ...DEFAULT_BRANDING,
      primary_color: '#112233',
    })
  })

  it('the frame takes every filled field of the row', () => {
    const row = { app_name: 'Résidence Awa', logo_url: 'http://x/logo.png', primary_color: '#000000', secondary_color: '#FFFFFF' }
    expect(frameBrandingFrom(row)).toEqual(row)
  })

  it('the sign-in screens take the row as a whole, so an empty name shows no name', () => {
    expect(signInBrandingFrom({ app_name: '', primary_color: '#123456' })).toEqual({
      app_name: '',
      logo_url: '',
      primary_color: '#123456',
      secondary_color: '',
    })
  })
})
