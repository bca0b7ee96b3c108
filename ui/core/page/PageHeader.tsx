import type { ReactNode } from 'react'
import { cn } from '../lib/cn'
import { entrance } from './entrance'

interface PageHeaderProps {
  title: string
  description: string
  /** The page's main action, shown at the right (under the text on narrow windows). */
  action?: ReactNode
}

/** Title, subtitle and main action of a register page; slides down into place. */
export function PageHeader({ title, description, action }: PageHeaderProps) {
  const motion = entrance('above')
  return (
    <div className={cn('flex flex-col gap-4 sm:flex-row sm:items-center sm:justify-between', motion.className)} style={motion.style}>
      <div className="min-w-0">
        <h2 className="gradient-text text-3xl font-bold">{title}</h2>
        <p className="mt-1 text-muted-foreground">{description}</p>
      </div>
      {action}
    </div>
  )
}
