import { useId, useMemo, type ReactNode } from 'react'
import { useControllableState } from '../../lib/useControllableState'
import { DialogContext } from './dialogContext'

export interface DialogProps {
  open?: boolean
  defaultOpen?: boolean
  onOpenChange?: (open: boolean) => void
  children?: ReactNode
}

export function Dialog({ open, defaultOpen = false, onOpenChange, children }: DialogProps) {
  const [isOpen, setOpen] = useControllableState(open, defaultOpen, onOpenChange)
  const baseId = useId()
  const context = useMemo(
    () => ({ open: isOpen, setOpen, titleId: `${baseId}-title`, descriptionId: `${baseId}-description` }),
    [isOpen, setOpen, baseId],
  )
  return <DialogContext value={context}>{children}</DialogContext>
}
