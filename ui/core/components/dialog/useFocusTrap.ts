import { useEffect, type RefObject } from 'react'
import { tabbableElements } from './tabbable'

/**
 * Keeps keyboard focus inside the container while it is mounted: focus starts on its first
 * field, Tab wraps around, and focus that escapes is brought back. On unmount focus returns to
 * the element that had it before.
 */
export function useFocusTrap(containerRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const container = containerRef.current
    if (!container) return
    const previouslyFocused = document.activeElement instanceof HTMLElement ? document.activeElement : null
    const focusFirst = () => (tabbableElements(container)[0] ?? container).focus({ preventScroll: true })

    if (!container.contains(document.activeElement)) focusFirst()

    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== 'Tab') return
      const items = tabbableElements(container)
      if (items.length === 0) {
        event.preventDefault()
        return
      }
      const first = items[0]
      const last = items[items.length - 1]
      const active = document.activeElement
      if (event.shiftKey && (active === first || active === container)) {
        event.preventDefault()
        last.focus()
      } else if (!event.shiftKey && active === last) {
        event.preventDefault()
        first.focus()
      }
    }

    const onFocusIn = (event: FocusEvent) => {
      const target = event.target
      if (!(target instanceof Node) || container.contains(target)) return
      // Another modal window opened above this one owns the focus now.
      if (target instanceof Element && target.closest('[aria-modal="true"]')) return
      focusFirst()
    }

    container.addEventListener('keydown', onKeyDown)
    document.addEventListener('focusin', onFocusIn)
    return () => {
      container.removeEventListener('keydown', onKeyDown)
      document.removeEventListener('focusin', onFocusIn)
      if (previouslyFocused?.isConnected) previouslyFocused.focus({ preventScroll: true })
    }
  }, [containerRef])
}
