import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'

export function CardContent({ className, ...props }: ComponentProps<'div'>) {
  return <div className={cn('ui-card-content', className)} {...props} />
}
