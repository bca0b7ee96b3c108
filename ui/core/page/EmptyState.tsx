import type { LucideIcon } from 'lucide-react'
import type { ReactNode } from 'react'
import { cn } from '../lib/cn'
import { entrance } from './entrance'

interface EmptyStateProps {
  icon: LucideIcon
  title: string
  text?: string
  action?: ReactNode
}

/** What a register shows when nothing is there to list; fades in. */
export function EmptyState({ icon: Icon, title, text, action }: EmptyStateProps) {
  const motion = entrance('none')
  return (
    <div className={cn('py-12 text-center', motion.className)} style={motion.style}>
      <Icon className="mx-auto mb-4 size-16 text-gray-400" aria-hidden="true" />
      <h3 className="mb-2 text-xl font-semibold text-gray-700">{title}</h3>
      {text && <p className="mb-4 text-gray-500">{text}</p>}
      {action}
    </div>
  )
}
