const CALENDAR_DATE = /^(\d{4})-(\d{2})-(\d{2})(?:$|[T ])/

/**
 * A stored calendar date (`YYYY-MM-DD`, or a timestamp starting with one) as dd/mm/yyyy.
 * The text is read as it is: going through `Date` would move the day in time zones west or
 * east of UTC. Missing dates give an empty text; text that is no date is shown unchanged.
 */
export function formatStoredDate(stored: string | null | undefined): string {
  if (stored === null || stored === undefined) return ''
  const match = CALENDAR_DATE.exec(stored.trim())
  if (!match) return stored
  const [, year, month, day] = match
  const monthNumber = Number(month)
  const dayNumber = Number(day)
  if (monthNumber < 1 || monthNumber > 12 || dayNumber < 1 || dayNumber > 31) return stored
  return `${day}/${month}/${year}`
}
