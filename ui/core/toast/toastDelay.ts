export const DEFAULT_TOAST_DURATION = 5000

// Browsers fire longer timeouts at once, so anything beyond this counts as "never".
const LONGEST_TIMER = 2 ** 31 - 1

/** Milliseconds until a toast is removed, or null when it stays until closed. */
export function toastDelay(duration: number | undefined): number | null {
  if (duration === undefined || duration === 0 || Number.isNaN(duration)) return DEFAULT_TOAST_DURATION
  if (duration > LONGEST_TIMER) return null
  return Math.max(0, duration)
}
