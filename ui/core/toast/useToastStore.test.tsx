// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { act, render, type Rendered } from '../testing/render'
import { createToastStore, type ToastFields, type ToastHandle, type ToastStoreApi } from './toastStore'
import { useToastStore } from './useToastStore'

function Follower({ store }: { store: ToastStoreApi }) {
  const { toasts } = useToastStore(store)
  return <output>{toasts.map((t) => t.title).join(',')}</output>
}

describe('useToastStore timers', () => {
  let store: ToastStoreApi
  const mounted: Rendered[] = []
  const mount = () => {
    const rendered = render(<Follower store={store} />)
    mounted.push(rendered)
    return rendered
  }
  const raise = (fields: ToastFields) => {
    let handle: ToastHandle | undefined
    act(() => {
      handle = store.toast(fields)
    })
    return handle!
  }
  const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms))
  const titles = () => store.getState().toasts.map((t) => t.title)

  beforeEach(() => {
    vi.useFakeTimers()
    store = createToastStore()
  })
  afterEach(() => {
    mounted.splice(0).forEach((r) => r.unmount())
    vi.useRealTimers()
  })

  it.each([
    ['no duration', 5000, undefined],
    ['duration 0', 5000, 0],
    ['duration 6000', 6000, 6000],
  ])('removes a toast with %s after %i ms', (_case, expected, duration) => {
    const { container } = mount()
    raise({ title: 'A', duration })
    expect(container.textContent).toBe('A')

    advance(expected - 1)
    expect(titles()).toEqual(['A'])
    advance(1)
    expect(titles()).toEqual([])
    expect(container.textContent).toBe('')
  })

  it('keeps a toast with an infinite duration and runs no timer for it', () => {
    mount()
    raise({ title: 'A', duration: Infinity })
    advance(24 * 60 * 60 * 1000)
    expect(titles()).toEqual(['A'])
    expect(vi.getTimerCount()).toBe(0)
  })

  it('replaces the shown toast and times the new one from its arrival', () => {
    mount()
    raise({ title: 'A' })
    advance(3000)
    raise({ title: 'B' })
    expect(titles()).toEqual(['B'])

    advance(4999)
    expect(titles()).toEqual(['B'])
    advance(1)
    expect(titles()).toEqual([])
  })

  it('restarts the timer when the toast is updated', () => {
    mount()
    const handle = raise({ title: 'A' })
    advance(4000)
    act(() => handle.update({ description: 'suite' }))
    advance(4999)
    expect(titles()).toEqual(['A'])
    advance(1)
    expect(titles()).toEqual([])
  })

  it('lets the earliest timer win when a component mounts while a toast is shown', () => {
    mount()
    raise({ title: 'A' })
    advance(3000)
    const late = mount()
    expect(late.container.textContent).toBe('A')

    advance(2000)
    expect(titles()).toEqual([])
    // The late component's own timer went with the list change.
    expect(vi.getTimerCount()).toBe(0)
  })

  it('cancels its timers when it unmounts', () => {
    const { unmount } = mount()
    mounted.pop()
    raise({ title: 'A' })
    unmount()
    expect(vi.getTimerCount()).toBe(0)
    advance(10_000)
    expect(titles()).toEqual(['A'])
  })
})
