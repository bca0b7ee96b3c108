import type { ComponentProps } from 'react'
import { cn } from '../../lib/cn'

export type ButtonVariant = 'default' | 'destructive' | 'outline' | 'secondary' | 'ghost' | 'link'
export type ButtonSize = 'default' | 'sm' | 'lg' | 'icon'

export interface ButtonProps extends ComponentProps<'button'> {
  variant?: ButtonVariant
  size?: ButtonSize
}

/** Classes of a button look, for elements that must look like a button without being one. */
export function buttonClassName(
  variant: ButtonVariant = 'default',
  size: ButtonSize = 'default',
  className?: string,
): string {
  return cn('ui-button', `ui-button-${variant}`, `ui-button-size-${size}`, className)
}

export function Button({ variant, size, className, ...props }: ButtonProps) {
  return <button className={buttonClassName(variant, size, className)} {...props} />
}
