import { useCallback, useState } from 'react'

export interface RecordDialogState<T> {
  open: boolean
  /** The record being edited; null while the dialog adds a new one. */
  editing: T | null
  /** Opens the dialog to add a new record. */
  openForNew: () => void
  /** Opens the dialog filled with this record. */
  openForEdit: (record: T) => void
  /** The dialog's own open/close requests (close button, Escape, overlay, "Annuler"). */
  setOpen: (open: boolean) => void
  /** After a successful save: closes the dialog and forgets the edited record. */
  finish: () => void
}

/** Open flag and edited record of a register's add/edit dialog. */
export function useRecordDialog<T>(): RecordDialogState<T> {
  const [open, setOpen] = useState(false)
  const [editing, setEditing] = useState<T | null>(null)
  const openForNew = useCallback(() => {
    setEditing(null)
    setOpen(true)
  }, [])
  const openForEdit = useCallback((record: T) => {
    setEditing(record)
    setOpen(true)
  }, [])
  const finish = useCallback(() => {
    setOpen(false)
    setEditing(null)
  }, [])
  return { open, editing, openForNew, openForEdit, setOpen, finish }
}
