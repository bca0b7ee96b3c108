import { useLayoutEffect, useRef, type ComponentProps } from 'react'
import { cn } from '../lib/cn'

/**
 * A native drop-down drawn like the text fields. A value that matches none of its options shows
 * the first option (the form's state keeps the value), so a stored value outside the list is
 * saved back unchanged while the list still reads sensibly.
 */
export function SelectInput({ className, ...props }: Omit<ComponentProps<'select'>, 'ref'>) {
  const selectRef = useRef<HTMLSelectElement>(null)
  useLayoutEffect(() => {
    const select = selectRef.current
    if (select && select.selectedIndex === -1 && select.options.length > 0) select.selectedIndex = 0
  })
  return <select ref={selectRef} className={cn('ui-input cursor-pointer', className)} {...props} />
}
