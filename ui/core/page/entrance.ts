import type { CSSProperties } from 'react'
import './page.css'

/** Where an entering element comes from. */
export type EntranceDirection = 'below' | 'left' | 'above' | 'none'

const ENTRANCE_CLASS: Readonly<Record<EntranceDirection, string>> = {
  below: 'page-slide-up',
  left: 'page-slide-right',
  above: 'page-slide-down',
  none: 'page-fade-in',
}

/** Seconds between the entrances of two neighbouring items of a list. */
export const STAGGER_SECONDS = 0.05

export interface EntranceProps {
  className: string
  style: CSSProperties
}

/** Class and delay that make an element enter after `delaySeconds`. */
export function entrance(direction: EntranceDirection, delaySeconds = 0): EntranceProps {
  return {
    className: ENTRANCE_CLASS[direction],
    style: delaySeconds > 0 ? { animationDelay: `${delaySeconds}s` } : {},
  }
}

/** Entrance of the item at `index` of a list: each one a little later than the one before. */
export function staggeredEntrance(index: number, direction: EntranceDirection = 'below'): EntranceProps {
  return entrance(direction, index * STAGGER_SECONDS)
}
