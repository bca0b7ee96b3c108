import { Hotel } from 'lucide-react'
import { cn } from '../lib/cn'

interface BrandMarkProps {
  logoUrl: string
  /** Fills the sign when given, in place of the product's gradient. */
  color?: string
  className?: string
}

/** The branding logo, or the product's hotel sign when the account has none. */
export function BrandMark({ logoUrl, color, className }: BrandMarkProps) {
  if (logoUrl !== '') {
    return <img src={logoUrl} alt="Logo" className={cn('size-10 shrink-0 rounded-lg object-cover', className)} />
  }
  return (
    <div
      className={cn(
        'flex size-10 shrink-0 items-center justify-center rounded-lg bg-gradient-to-br from-blue-600 to-purple-600',
        className,
      )}
      style={color ? { background: color } : undefined}
    >
      <Hotel className="size-3/5 text-white" aria-hidden="true" />
    </div>
  )
}
