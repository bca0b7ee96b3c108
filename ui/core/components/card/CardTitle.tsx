import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'

export function CardTitle({ className, ...props }: ComponentProps<'h3'>) {
  return <h3 className={cn('ui-card-title', className)} {...props} />
}
