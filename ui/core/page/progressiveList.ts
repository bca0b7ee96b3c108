import { useEffect, useRef, useState } from 'react'
import { staggeredEntrance, type EntranceDirection, type EntranceProps } from './entrance'

/** Rows drawn at first, and added each time the user scrolls near the end of what is drawn. */
export const ROWS_PER_STEP = 100

/** Rows after this one enter with the same delay, so a long list is not seconds late on screen. */
const LAST_STAGGERED_ROW = 20

/** Entrance of the row at `index`: one step later than the row before, up to a second. */
export function rowEntrance(index: number, direction: EntranceDirection): EntranceProps {
  return staggeredEntrance(Math.min(index, LAST_STAGGERED_ROW), direction)
}

/**
 * The first rows of a long list, growing as a sentinel element placed after them comes near the
 * viewport: tens of thousands of rows stay quick to show and to search. A new list (another
 * search, filter or load) starts again from its first rows.
 */
export function useProgressiveList<T>(items: readonly T[]) {
  const [limit, setLimit] = useState({ items, count: ROWS_PER_STEP })
  const count = limit.items === items ? limit.count : ROWS_PER_STEP
  if (limit.items !== items) setLimit({ items, count })
  const sentinelRef = useRef<HTMLDivElement>(null)
  const hasMore = count < items.length

  useEffect(() => {
    const sentinel = sentinelRef.current
    if (!sentinel || !hasMore || typeof IntersectionObserver === 'undefined') return
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) {
          setLimit((current) => ({ items: current.items, count: current.count + ROWS_PER_STEP }))
        }
      },
      { rootMargin: '600px 0px' },
    )
    observer.observe(sentinel)
    return () => observer.disconnect()
  }, [hasMore, count])

  return { shown: items.slice(0, count), hasMore, sentinelRef }
}
