import type { ReactNode } from 'react'
import { createRoot } from 'react-dom/client'
import { act as flushAfter } from 'preact/test-utils'

/** Runs `work`, then flushes the renders and effects it caused (after its promise, if any). */
export function act(work: () => unknown): Promise<void> {
  return flushAfter(() => {
    const result = work()
    return result instanceof Promise ? result.then(() => undefined) : undefined
  })
}

export interface Rendered {
  container: HTMLElement
  unmount: () => void
}

/** Mounts an element into a fresh container of the test document. */
export function render(element: ReactNode): Rendered {
  const container = document.createElement('div')
  document.body.append(container)
  const root = createRoot(container)
  act(() => root.render(element))
  return {
    container,
    unmount: () => {
      act(() => root.unmount())
      container.remove()
    },
  }
}
