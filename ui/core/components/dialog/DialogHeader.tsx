import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'

export function DialogHeader({ className, ...props }: ComponentProps<'div'>) {
  return <div className={cn('ui-dialog-header', className)} {...props} />
}
