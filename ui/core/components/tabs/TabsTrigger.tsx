import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'
import { useTabsContext } from './tabsContext'

export interface TabsTriggerProps extends Omit<ComponentProps<'button'>, 'value'> {
  value: string
}

export function TabsTrigger({ value, className, onClick, ...props }: TabsTriggerProps) {
  const tabs = useTabsContext('TabsTrigger')
  const active = tabs.value === value
  return (
    <button
      type="button"
      {...props}
      role="tab"
      id={tabs.triggerId(value)}
      aria-selected={active}
      aria-controls={tabs.panelId(value)}
      data-state={active ? 'active' : 'inactive'}
      tabIndex={active ? 0 : -1}
      className={cn('ui-tabs-trigger', className)}
      onClick={(event) => {
        onClick?.(event)
        if (!event.defaultPrevented) tabs.select(value)
      }}
    />
  )
}
