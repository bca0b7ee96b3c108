import { useId, useMemo, type ComponentProps } from 'react'
import { useControllableState } from '../../lib/useControllableState'
import { TabsContext } from './tabsContext'

export interface TabsProps extends Omit<ComponentProps<'div'>, 'defaultValue' | 'onChange'> {
  value?: string
  defaultValue?: string
  onValueChange?: (value: string) => void
}

// Tab values may hold spaces, which id references cannot.
const idPart = (value: string) => value.replace(/\s+/g, '-')

export function Tabs({ value, defaultValue = '', onValueChange, ...props }: TabsProps) {
  const [current, select] = useControllableState(value, defaultValue, onValueChange)
  const baseId = useId()
  const context = useMemo(
    () => ({
      value: current,
      select,
      triggerId: (v: string) => `${baseId}-tab-${idPart(v)}`,
      panelId: (v: string) => `${baseId}-panel-${idPart(v)}`,
    }),
    [current, select, baseId],
  )
  return (
    <TabsContext value={context}>
      <div {...props} />
    </TabsContext>
  )
}
