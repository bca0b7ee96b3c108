// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest'
import { act, render, type Rendered } from '../testing/render'
import { useSidebarState, type SidebarState } from './useSidebarState'

function resizeTo(width: number) {
  act(() => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: width })
    window.dispatchEvent(new Event('resize'))
  })
}

describe('useSidebarState', () => {
  let rendered: Rendered | undefined
  let state: SidebarState

  function Probe() {
    state = useSidebarState()
    return null
  }

  afterEach(() => rendered?.unmount())

  it('starts open exactly from 1024 px', () => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1024 })
    rendered = render(<Probe />)
    expect(state).toMatchObject({ open: true, wide: true })
    rendered.unmount()

    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1023 })
    rendered = render(<Probe />)
    expect(state).toMatchObject({ open: false, wide: false })
  })

  it('recomputes the flag on every resize, forgetting what the controls did', () => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 800 })
    rendered = render(<Probe />)
    act(() => state.openSidebar())
    expect(state.open).toBe(true)

    act(() => state.closeSidebar())
    resizeTo(1280)
    expect(state).toMatchObject({ open: true, wide: true })
    resizeTo(1023)
    expect(state).toMatchObject({ open: false, wide: false })
  })

  it('stops listening once unmounted', () => {
    Object.defineProperty(window, 'innerWidth', { configurable: true, value: 1280 })
    rendered = render(<Probe />)
    act(() => state.closeSidebar())
    rendered.unmount()
    rendered = undefined
    resizeTo(1400)
    expect(state.open).toBe(false)
  })
})
