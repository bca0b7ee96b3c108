import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'
import { useTabsContext } from './tabsContext'

export interface TabsContentProps extends Omit<ComponentProps<'div'>, 'value'> {
  value: string
}

/** The panel of one tab; only the active one is in the page. */
export function TabsContent({ value, className, ...props }: TabsContentProps) {
  const tabs = useTabsContext('TabsContent')
  if (tabs.value !== value) return null
  return (
    <div
      tabIndex={0}
      {...props}
      role="tabpanel"
      id={tabs.panelId(value)}
      aria-labelledby={tabs.triggerId(value)}
      data-state="active"
      className={cn('ui-tabs-content', className)}
    />
  )
}
