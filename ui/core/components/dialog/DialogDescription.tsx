import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'
import { useDialogContext } from './dialogContext'

export function DialogDescription({ className, ...props }: ComponentProps<'p'>) {
  const { descriptionId } = useDialogContext('DialogDescription')
  return <p id={descriptionId} className={cn('ui-dialog-description', className)} {...props} />
}
