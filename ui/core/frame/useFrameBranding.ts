import { useEffect, useState } from 'react'
import type { Session } from '@supabase/supabase-js'
import { DEFAULT_BRANDING, frameBrandingFrom, type Branding } from '../branding/branding'
import { readBrandingRow } from '../branding/readBrandingRow'

/**
 * The account's branding, read again whenever the session object changes (sign-in, restored
 * session, renewed token). Signed out nothing is read and the last branding stays.
 */
export function useFrameBranding(session: Session | null): Branding {
  const [branding, setBranding] = useState<Branding>(DEFAULT_BRANDING)

  useEffect(() => {
    if (!session) return
    let current = true
    void readBrandingRow().then((row) => {
      if (current && row) setBranding(frameBrandingFrom(row))
    })
    return () => {
      current = false
    }
  }, [session])

  return branding
}
