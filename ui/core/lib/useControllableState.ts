import { useCallback, useState } from 'react'

/**
 * A value that the caller may own (controlled) or leave to the component (uncontrolled).
 * The change handler runs only for real changes.
 */
export function useControllableState<T>(
  controlled: T | undefined,
  initial: T,
  onChange: ((value: T) => void) | undefined,
): [T, (next: T) => void] {
  const [own, setOwn] = useState(initial)
  const isControlled = controlled !== undefined
  const value = isControlled ? controlled : own

  const setValue = useCallback(
    (next: T) => {
      if (Object.is(next, value)) return
      if (!isControlled) setOwn(next)
      onChange?.(next)
    },
    [isControlled, value, onChange],
  )

  return [value, setValue]
}
