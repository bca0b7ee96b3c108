import { useRef, type MouseEvent, type PointerEvent } from 'react'

/** Distance to the right past which a released swipe closes the toast. */
export const SWIPE_CLOSE_DISTANCE = 50
// Movement below this is a click, not a swipe.
const SWIPE_START_DISTANCE = 5
const OFFSET_PROPERTY = '--toast-swipe-x'

interface Gesture {
  pointerId: number
  startX: number
  startY: number
  swiping: boolean
  offset: number
}

/** Pointer handlers that let the element follow a swipe to the right and report a long one. */
export function useSwipeToClose(onSwiped: () => void) {
  const gesture = useRef<Gesture | null>(null)
  const swallowClick = useRef(false)

  const finish = (event: PointerEvent<HTMLElement>) => {
    const current = gesture.current
    gesture.current = null
    if (!current || current.pointerId !== event.pointerId || !current.swiping) return
    const element = event.currentTarget
    if (element.hasPointerCapture?.(event.pointerId)) element.releasePointerCapture(event.pointerId)
    swallowClick.current = true
    if (event.type === 'pointerup' && current.offset > SWIPE_CLOSE_DISTANCE) onSwiped()
    else element.style.setProperty(OFFSET_PROPERTY, '0px')
  }

  return {
    onPointerDown(event: PointerEvent<HTMLElement>) {
      if (event.button !== 0) return
      swallowClick.current = false
      gesture.current = {
        pointerId: event.pointerId,
        startX: event.clientX,
        startY: event.clientY,
        swiping: false,
        offset: 0,
      }
    },
    onPointerMove(event: PointerEvent<HTMLElement>) {
      const current = gesture.current
      if (!current || current.pointerId !== event.pointerId) return
      const dx = event.clientX - current.startX
      const dy = event.clientY - current.startY
      if (!current.swiping) {
        if (Math.abs(dy) > SWIPE_START_DISTANCE && Math.abs(dy) > Math.abs(dx)) {
          gesture.current = null
          return
        }
        if (dx <= SWIPE_START_DISTANCE) return
        current.swiping = true
        event.currentTarget.setPointerCapture?.(event.pointerId)
      }
      current.offset = Math.max(0, dx)
      event.currentTarget.style.setProperty(OFFSET_PROPERTY, `${current.offset}px`)
    },
    onPointerUp: finish,
    onPointerCancel: finish,
    // A swipe that ends over the close button must not also count as a click on it.
    onClickCapture(event: MouseEvent<HTMLElement>) {
      if (!swallowClick.current) return
      swallowClick.current = false
      event.preventDefault()
      event.stopPropagation()
    },
  }
}
