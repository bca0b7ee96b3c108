import { DataClient } from '../data/client'
import type { AppCustomization } from '../data/records'

/**
 * The first branding row the service lets this user see, or null when there is none or the read
 * fails; callers then keep what they show, so the reason does not matter to them.
 */
export async function readBrandingRow(): Promise<AppCustomization | null> {
  try {
    const { data, error } = await DataClient.from('app_customization').select('*').limit(1).single()
    if (error || data === null || typeof data !== 'object') return null
    return data as AppCustomization
  } catch {
    return null
  }
}
