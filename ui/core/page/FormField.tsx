import type { ReactNode } from 'react'
import { cn } from '../lib/cn'

interface FormFieldProps {
  label: string
  /** The id of the control, so the label names it. */
  htmlFor: string
  children: ReactNode
  className?: string
}

/** A form field: its label above its control. */
export function FormField({ label, htmlFor, children, className }: FormFieldProps) {
  return (
    <div className={cn('grid gap-2', className)}>
      <label htmlFor={htmlFor} className="text-sm leading-none font-medium">
        {label}
      </label>
      {children}
    </div>
  )
}
