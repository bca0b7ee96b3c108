import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'
import { useDialogContext } from './dialogContext'

export function DialogTitle({ className, ...props }: ComponentProps<'h2'>) {
  const { titleId } = useDialogContext('DialogTitle')
  return <h2 id={titleId} className={cn('ui-dialog-title', className)} {...props} />
}
