// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { act, render, type Rendered } from '../testing/render'
import { Toaster } from './Toaster'
import { TOAST_LEAVE_MS } from './ToastItem'
import { toast, ToastStore, type ToastFields } from './toastStore'

describe('Toaster', () => {
  let rendered: Rendered
  const shown = () => document.querySelectorAll<HTMLLIElement>('.ui-toast')
  const raise = (fields: ToastFields) => act(() => toast(fields))

  beforeEach(() => {
    vi.useFakeTimers()
    rendered = render(<Toaster />)
  })
  afterEach(() => {
    act(() => ToastStore.setState({ toasts: [] }))
    rendered.unmount()
    vi.useRealTimers()
  })

  it.each([
    ['title only', { title: 'Succès' }, 'Succès', null],
    ['description only', { description: 'Paiement ajouté.' }, null, 'Paiement ajouté.'],
    ['both', { title: 'Erreur', description: 'Échec.' }, 'Erreur', 'Échec.'],
  ])('draws %s', (_case, fields, title, description) => {
    raise(fields)
    const [item] = shown()
    expect(item.querySelector('.ui-toast-title')?.textContent ?? null).toBe(title)
    expect(item.querySelector('.ui-toast-description')?.textContent ?? null).toBe(description)
  })

  it('draws failures as alerts in the destructive look', () => {
    raise({ title: 'Erreur', variant: 'destructive' })
    const [item] = shown()
    expect(item.getAttribute('role')).toBe('alert')
    expect(item.classList.contains('ui-toast-destructive')).toBe(true)
  })

  it('shows only the newest of two toasts', () => {
    raise({ title: 'Premier' })
    raise({ title: 'Second' })
    expect(Array.from(shown(), (item) => item.textContent)).toEqual(['Second'])
  })

  it('closes with its close button after the leave animation', () => {
    raise({ title: 'Succès', duration: Infinity })
    const close = document.querySelector<HTMLButtonElement>('button[aria-label="Fermer"]')!
    act(() => close.click())
    expect(shown()[0].hasAttribute('data-leaving')).toBe(true)

    act(() => vi.advanceTimersByTime(TOAST_LEAVE_MS))
    expect(ToastStore.getState().toasts).toEqual([])
    expect(shown()).toHaveLength(0)
  })

  const swipe = (item: HTMLElement, distance: number) => {
    const pointer = { bubbles: true, pointerId: 1, button: 0, clientY: 10 }
    act(() => {
      item.dispatchEvent(new PointerEvent('pointerdown', { ...pointer, clientX: 100 }))
      item.dispatchEvent(new PointerEvent('pointermove', { ...pointer, clientX: 100 + distance / 2 }))
      item.dispatchEvent(new PointerEvent('pointermove', { ...pointer, clientX: 100 + distance }))
      item.dispatchEvent(new PointerEvent('pointerup', { ...pointer, clientX: 100 + distance }))
    })
  }

  it.each([
    [60, 0],
    [45, 1],
    [-80, 1],
  ])('after a swipe of %i px to the right %i toast remains', (distance, remaining) => {
    raise({ title: 'Succès', duration: Infinity })
    swipe(shown()[0], distance)
    act(() => vi.advanceTimersByTime(TOAST_LEAVE_MS))
    expect(ToastStore.getState().toasts).toHaveLength(remaining)
  })
})
