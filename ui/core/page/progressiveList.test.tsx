// @vitest-environment happy-dom
import { createRoot } from 'react-dom/client'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { act, render, type Rendered } from '../testing/render'
import { ROWS_PER_STEP, rowEntrance, useProgressiveList } from './progressiveList'

type ObserverCallback = (entries: { isIntersecting: boolean }[]) => void

/** Stands in for the browser's observer: the test says when the sentinel comes into view. */
function fakeObserver() {
  const observers: { callback: ObserverCallback; disconnected: boolean }[] = []
  vi.stubGlobal(
    'IntersectionObserver',
    class {
      private readonly entry: { callback: ObserverCallback; disconnected: boolean }
      constructor(callback: ObserverCallback) {
        this.entry = { callback, disconnected: false }
        observers.push(this.entry)
      }
      observe() {}
      disconnect() {
        this.entry.disconnected = true
      }
    },
  )
  return {
    sentinelComesIntoView: () => act(() => observers.filter((o) => !o.disconnected).forEach((o) => o.callback([{ isIntersecting: true }]))),
  }
}

function List({ items }: { items: readonly number[] }) {
  const { shown, hasMore, sentinelRef } = useProgressiveList(items)
  return (
    <ul>
      {shown.map((item) => (
        <li key={item}>{item}</li>
      ))}
      {hasMore && <div ref={sentinelRef} />}
    </ul>
  )
}

const numbers = (count: number) => Array.from({ length: count }, (_, index) => index)

describe('useProgressiveList', () => {
  let rendered: Rendered | undefined
  afterEach(() => {
    rendered?.unmount()
    vi.unstubAllGlobals()
  })

  it('draws the first rows, then more each time the end comes into view, in order', () => {
    const observer = fakeObserver()
    const items = numbers(ROWS_PER_STEP * 2 + 30)
    rendered = render(<List items={items} />)
    const drawn = () => [...rendered!.container.querySelectorAll('li')].map((li) => Number(li.textContent))
    expect(drawn()).toEqual(numbers(ROWS_PER_STEP))
    observer.sentinelComesIntoView()
    expect(drawn()).toEqual(numbers(ROWS_PER_STEP * 2))
    observer.sentinelComesIntoView()
    expect(drawn()).toEqual(items)
    expect(rendered.container.querySelector('div')).toBeNull()
  })

  it('starts again from the first rows when the list changes', () => {
    const observer = fakeObserver()
    const container = document.createElement('div')
    const root = createRoot(container)
    const items = numbers(ROWS_PER_STEP * 3)
    act(() => root.render(<List items={items} />))
    observer.sentinelComesIntoView()
    expect(container.querySelectorAll('li')).toHaveLength(ROWS_PER_STEP * 2)
    act(() => root.render(<List items={items.filter((item) => item % 2 === 0)} />))
    expect(container.querySelectorAll('li')).toHaveLength(ROWS_PER_STEP)
    expect(container.querySelector('li')?.textContent).toBe('0')
    act(() => root.unmount())
  })

  it('draws a short list whole', () => {
    fakeObserver()
    rendered = render(<List items={numbers(3)} />)
    expect(rendered.container.querySelectorAll('li')).toHaveLength(3)
  })
})

describe('rowEntrance', () => {
  it.each([
    [0, undefined],
    [1, '0.05s'],
    [20, '1s'],
    [5000, '1s'],
  ])('row %i enters after %s', (index, delay) => {
    expect(rowEntrance(index, 'left').style.animationDelay).toBe(delay)
  })
})
