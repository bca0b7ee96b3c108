import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'

export function DialogFooter({ className, ...props }: ComponentProps<'div'>) {
  return <div className={cn('ui-dialog-footer', className)} {...props} />
}
