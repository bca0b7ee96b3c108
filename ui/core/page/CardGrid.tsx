import type { ReactNode } from 'react'

/**
 * How the grid grows: "three" is one column, two from medium and three from large windows;
 * "two" is one column, two from large windows.
 */
export type CardGridColumns = 'three' | 'two'

const GRID_CLASS: Readonly<Record<CardGridColumns, string>> = {
  three: 'grid grid-cols-1 gap-6 md:grid-cols-2 lg:grid-cols-3',
  two: 'grid grid-cols-1 gap-6 lg:grid-cols-2',
}

/** The grid of record cards of a register. */
export function CardGrid({ columns, children }: { columns: CardGridColumns; children: ReactNode }) {
  return <div className={GRID_CLASS[columns]}>{children}</div>
}
