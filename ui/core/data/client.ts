import { createClient } from '@supabase/supabase-js'
import { buildTimeSettings, checkDataServiceSettings } from './settings'

const checked = checkDataServiceSettings(buildTimeSettings())
// The entry point checks the settings before loading any page, so this only guards misuse.
if (!checked.ok) throw new Error(checked.problem)

/** The one data-service client of the page; every page uses this instance. */
export const DataClient = createClient(checked.settings.url, checked.settings.publicKey)

export type DataClientType = typeof DataClient
