import type { ComponentProps } from 'react'
import { cn } from '../lib/cn'

/** A native drop-down drawn like the text fields. */
export function SelectInput({ className, ...props }: ComponentProps<'select'>) {
  return <select className={cn('ui-input cursor-pointer', className)} {...props} />
}
