import type { PostgrestError } from '@supabase/supabase-js'
import { DataClient } from '../../core/data/client'
import type { RentalTable } from './records'
import type { RowPayload } from './ownedPayload'

/** Inserts the payload as one new row, or updates the row with `editingId`. */
export async function saveRow(table: RentalTable, payload: RowPayload, editingId: string | null): Promise<{ error: PostgrestError | null }> {
  const rows = DataClient.from(table)
  const { error } = editingId === null ? await rows.insert([payload]) : await rows.update(payload).eq('id', editingId)
  return { error }
}
