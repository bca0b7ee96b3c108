import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'

export function CardHeader({ className, ...props }: ComponentProps<'div'>) {
  return <div className={cn('ui-card-header', className)} {...props} />
}
