import { toast } from '../../core/toast'
import type { RowPayload } from './ownedPayload'
import type { RentalTable } from './records'
import { saveRow } from './saveRow'

/** What the user is told after a save. */
export interface SaveTexts {
  added: string
  updated: string
  failed: string
}

/**
 * Inserts the payload as a new row, or updates the row with `editingId`, and tells the user how
 * it went (the refusal also goes to the console). True when the row was saved.
 */
export async function saveRecord(table: RentalTable, payload: RowPayload, editingId: string | null, texts: SaveTexts): Promise<boolean> {
  const { error } = await saveRow(table, payload, editingId)
  if (error) {
    console.error(error)
    toast({ title: 'Erreur', description: texts.failed, variant: 'destructive' })
    return false
  }
  toast({ title: 'Succès', description: editingId === null ? texts.added : texts.updated })
  return true
}
