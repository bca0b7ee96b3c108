import { CircleAlert, CircleCheck, Clock, TriangleAlert, type LucideIcon } from 'lucide-react'
import { cn } from '../../core/lib/cn'

/** How a status is drawn: a colour and an icon. */
export type StatusTone = 'green' | 'red' | 'yellow' | 'blue' | 'grey'
export type StatusIcon = 'check' | 'warning' | 'alert' | 'clock'

export interface StatusLook {
  tone: StatusTone
  icon: StatusIcon
}

const TONE_CLASS: Readonly<Record<StatusTone, string>> = {
  green: 'bg-green-100 text-green-600',
  red: 'bg-red-100 text-red-600',
  yellow: 'bg-yellow-100 text-yellow-600',
  blue: 'bg-blue-100 text-blue-600',
  grey: 'bg-gray-100 text-gray-600',
}

const ICONS: Readonly<Record<StatusIcon, LucideIcon>> = {
  check: CircleCheck,
  warning: TriangleAlert,
  alert: CircleAlert,
  clock: Clock,
}

/** A status drawn as its icon on a square tinted with its colour; the status text is not shown. */
export function StatusTile({ look, size }: { look: StatusLook; size: 'large' | 'small' }) {
  const Icon = ICONS[look.icon]
  return (
    <div
      data-tone={look.tone}
      className={cn(
        'flex shrink-0 items-center justify-center rounded-lg',
        size === 'large' ? 'size-12' : 'size-10',
        TONE_CLASS[look.tone],
      )}
    >
      <Icon className={size === 'large' ? 'size-6' : 'size-5'} aria-hidden="true" />
    </div>
  )
}
