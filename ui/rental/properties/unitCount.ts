const LEADING_WHOLE_NUMBER = /^\s*([+-]?\d+)/

/**
 * The unit count from the typed text: its leading whole-number part (3.7 gives 3). Text that
 * starts with no digits gives an empty value, which the required field then refuses.
 */
export function unitCountFromText(text: string): number | '' {
  const match = LEADING_WHOLE_NUMBER.exec(text)
  return match ? Number.parseInt(match[1], 10) : ''
}
