import type { ComponentProps, KeyboardEvent } from 'react'
import { cn } from '../../lib/cn'

// Arrow keys, Home and End move between the enabled tabs and select the one reached.
function moveFocus(event: KeyboardEvent<HTMLDivElement>) {
  const tabs = Array.from(
    event.currentTarget.querySelectorAll<HTMLButtonElement>('[role="tab"]:not(:disabled)'),
  )
  const from = tabs.indexOf(event.target as HTMLButtonElement)
  if (from === -1) return
  const last = tabs.length - 1
  const to = { ArrowRight: from === last ? 0 : from + 1, ArrowLeft: from === 0 ? last : from - 1, Home: 0, End: last }[
    event.key
  ]
  if (to === undefined) return
  event.preventDefault()
  tabs[to].focus()
  tabs[to].click()
}

export function TabsList({ className, onKeyDown, ...props }: ComponentProps<'div'>) {
  return (
    <div
      role="tablist"
      aria-orientation="horizontal"
      className={cn('ui-tabs-list', className)}
      onKeyDown={(event) => {
        onKeyDown?.(event)
        if (!event.defaultPrevented) moveFocus(event)
      }}
      {...props}
    />
  )
}
