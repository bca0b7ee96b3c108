/** A field that a search looks into; missing texts count as empty. */
export type SearchableText = string | null | undefined

/**
 * Case-insensitive substring match of the search text in any of the fields. An empty search
 * matches everything.
 */
export function matchesSearch(search: string, fields: readonly SearchableText[]): boolean {
  const needle = search.toLowerCase()
  if (needle === '') return true
  return fields.some((field) => (field ?? '').toLowerCase().includes(needle))
}

/** The items whose named fields match the search, in their given order. */
export function searchItems<T>(items: readonly T[], search: string, fieldsOf: (item: T) => readonly SearchableText[]): T[] {
  return items.filter((item) => matchesSearch(search, fieldsOf(item)))
}
