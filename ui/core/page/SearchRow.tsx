import type { ReactNode } from 'react'
import { cn } from '../lib/cn'
import { entrance } from './entrance'

/** The row of search field and filters under the header; slides up 0.1 s after it. */
export function SearchRow({ children }: { children: ReactNode }) {
  const motion = entrance('below', 0.1)
  return (
    <div className={cn('flex flex-col gap-4 sm:flex-row', motion.className)} style={motion.style}>
      {children}
    </div>
  )
}
