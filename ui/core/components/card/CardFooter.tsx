import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'

export function CardFooter({ className, ...props }: ComponentProps<'div'>) {
  return <div className={cn('ui-card-footer', className)} {...props} />
}
