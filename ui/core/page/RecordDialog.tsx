import type { ReactNode } from 'react'
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from '../components/dialog'
import { cn } from '../lib/cn'

/** Standard width (32 rem at most) or the wide one (42 rem at most) for two-column forms. */
export type RecordDialogWidth = 'standard' | 'wide'

interface RecordDialogProps {
  open: boolean
  onOpenChange: (open: boolean) => void
  title: string
  description?: string
  width?: RecordDialogWidth
  /** The form; it is mounted afresh each time the dialog opens. */
  children: ReactNode
}

/** The modal dialog in which a register adds or edits one record. */
export function RecordDialog({ open, onOpenChange, title, description, width = 'standard', children }: RecordDialogProps) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className={cn(width === 'wide' ? 'max-w-2xl' : 'max-w-lg')}>
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          {description && <DialogDescription>{description}</DialogDescription>}
        </DialogHeader>
        {children}
      </DialogContent>
    </Dialog>
  )
}
