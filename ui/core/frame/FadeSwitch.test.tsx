// @vitest-environment happy-dom
import { createRoot, type Root } from 'react-dom/client'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import '../testing/render' // lets act() flush renders and effects
import { FadeSwitch, VIEW_FADE_MS } from './FadeSwitch'
import { act } from '../testing/render'

describe('FadeSwitch', () => {
  let container: HTMLElement
  let root: Root
  beforeEach(() => {
    vi.useFakeTimers()
    container = document.createElement('div')
    document.body.append(container)
    root = createRoot(container)
  })
  afterEach(() => {
    act(() => root.unmount())
    container.remove()
    vi.useRealTimers()
  })

  function show(view: 'a' | 'b') {
    act(() => root.render(<FadeSwitch viewKey={view} render={(key) => <p>view {key}</p>} />))
  }

  it('keeps the old view, fading out, until it is gone; only then mounts the new one', () => {
    show('a')
    show('b')
    expect(container.textContent).toBe('view a')
    expect(container.firstElementChild?.className).toBe('frame-view-leave')

    act(() => vi.advanceTimersByTime(VIEW_FADE_MS))
    expect(container.textContent).toBe('view b')
    expect(container.firstElementChild?.className).toBe('frame-view-enter')
  })

  it('going back before the fade ends keeps the view that was shown', () => {
    show('a')
    show('b')
    show('a')
    act(() => vi.advanceTimersByTime(VIEW_FADE_MS * 2))
    expect(container.textContent).toBe('view a')
    expect(container.firstElementChild?.className).toBe('frame-view-enter')
  })
})
