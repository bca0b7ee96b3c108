/** The text a form control shows for a stored value; a missing value shows as an empty field. */
export function fieldText(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}
