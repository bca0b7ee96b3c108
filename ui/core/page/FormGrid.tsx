import type { ReactNode } from 'react'

/** The fields of a form: one column, or two from medium windows. */
export function FormGrid({ columns = 1, children }: { columns?: 1 | 2; children: ReactNode }) {
  return <div className={columns === 2 ? 'grid grid-cols-1 gap-4 md:grid-cols-2' : 'grid gap-4'}>{children}</div>
}
