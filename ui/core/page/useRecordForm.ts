import { useState, type FormEvent } from 'react'

/**
 * The state of a record form and its submit: the page's save runs once per submit, and
 * "Sauvegarder" is held (`saving`) until it has finished, so one click saves one row.
 */
export function useRecordForm<State extends object>(initial: () => State, onSave: (form: State) => Promise<void> | void) {
  const [form, setForm] = useState<State>(initial)
  const [saving, setSaving] = useState(false)

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault()
    if (saving) return
    setSaving(true)
    try {
      await onSave(form)
    } finally {
      setSaving(false)
    }
  }

  return { form, setForm, saving, submit }
}
