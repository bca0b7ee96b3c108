import { createContext, useContext } from 'react'

export interface TabsContextValue {
  value: string
  select: (value: string) => void
  triggerId: (value: string) => string
  panelId: (value: string) => string
}

export const TabsContext = createContext<TabsContextValue | null>(null)

export function useTabsContext(component: string): TabsContextValue {
  const context = useContext(TabsContext)
  if (!context) throw new Error(`${component} must be placed inside Tabs`)
  return context
}
