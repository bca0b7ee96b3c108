import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'

export function CardDescription({ className, ...props }: ComponentProps<'p'>) {
  return <p className={cn('ui-card-description', className)} {...props} />
}
