export interface OwnedPayloadOptions {
  /** Embedded related rows loaded with the record; they are not columns and are never written. */
  embedded?: readonly string[]
  /**
   * Optional number and date fields: left blank they are written as absent (null), since an
   * empty text is no number or date and the service would refuse the whole row.
   */
  blankAsAbsent?: readonly string[]
}

export type RowPayload = Record<string, unknown>

/** The row to write from a form state: its own columns, owned by the signed-in user. */
export function ownedPayload(formState: object, userId: string, options: OwnedPayloadOptions = {}): RowPayload {
  const payload: RowPayload = { ...formState }
  for (const key of options.embedded ?? []) delete payload[key]
  for (const key of options.blankAsAbsent ?? []) {
    const value = payload[key]
    if (typeof value === 'string' && value.trim() === '') payload[key] = null
  }
  payload.user_id = userId
  return payload
}
