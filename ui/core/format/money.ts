/** Amount as stored: a number, a numeric text from a form or a numeric column, or nothing. */
export type StoredAmount = number | string | null | undefined

const CFA_FRANCS = new Intl.NumberFormat('fr-FR', {
  style: 'currency',
  currency: 'XOF',
  minimumFractionDigits: 0,
  maximumFractionDigits: 0,
})

/** The amount as a number; missing, empty or unreadable amounts count as 0. */
export function amountValue(amount: StoredAmount): number {
  if (amount === null || amount === undefined) return 0
  const value = typeof amount === 'number' ? amount : amount.trim() === '' ? 0 : Number(amount)
  return Number.isFinite(value) ? value : 0
}

/** Whole CFA francs in the French currency format, e.g. "150 000 F CFA" (Intl's own spaces). */
export function formatMoney(amount: StoredAmount): string {
  return CFA_FRANCS.format(amountValue(amount))
}

/** The hotel pages' form: the number with the user's locale grouping, then " FCFA". */
export function formatFcfa(amount: StoredAmount): string {
  return `${new Intl.NumberFormat().format(amountValue(amount))} FCFA`
}
