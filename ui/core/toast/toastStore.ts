import type { ReactNode } from 'react'

export type ToastVariant = 'default' | 'destructive'

/** What a caller gives to raise or update a toast. */
export interface ToastFields {
  title?: ReactNode
  description?: ReactNode
  variant?: ToastVariant
  /** Milliseconds before removal; missing or 0 means the default, Infinity means never. */
  duration?: number
  action?: ReactNode
}

export interface Toast extends ToastFields {
  readonly id: string
  readonly dismiss: () => void
}

export interface ToastState {
  readonly toasts: readonly Toast[]
}

export type ToastStateUpdate = Partial<ToastState> | ((state: ToastState) => ToastState)
export type ToastListener = (state: ToastState) => void

export interface ToastHandle {
  readonly id: string
  readonly dismiss: () => void
  readonly update: (fields: ToastFields) => void
}

export interface ToastStoreApi {
  getState(): ToastState
  setState(update: ToastStateUpdate): void
  subscribe(listener: ToastListener): () => void
  toast(fields: ToastFields): ToastHandle
}

/** Only one toast is on screen: a new one replaces it. */
export const TOAST_LIMIT = 1

export function createToastStore(): ToastStoreApi {
  let state: ToastState = { toasts: [] }
  let counter = 0
  const listeners: ToastListener[] = []

  const getState = (): ToastState => state

  const setState = (update: ToastStateUpdate): void => {
    state = typeof update === 'function' ? update(state) : { ...state, ...update }
    for (const listener of [...listeners]) listener(state)
  }

  const subscribe = (listener: ToastListener): (() => void) => {
    listeners.push(listener)
    return () => {
      const index = listeners.indexOf(listener)
      if (index !== -1) listeners.splice(index, 1)
    }
  }

  // A toast that is already gone leaves the state untouched, so no timer restarts for nothing.
  const withToast = (id: string, change: (toasts: readonly Toast[]) => readonly Toast[]) =>
    setState((current) =>
      current.toasts.some((t) => t.id === id) ? { ...current, toasts: change(current.toasts) } : current,
    )

  const toast = (fields: ToastFields): ToastHandle => {
    counter += 1
    const id = String(counter)
    const dismiss = () => withToast(id, (toasts) => toasts.filter((t) => t.id !== id))
    const update = (changes: ToastFields) =>
      withToast(id, (toasts) => toasts.map((t) => (t.id === id ? { ...t, ...changes, id, dismiss } : t)))

    const created: Toast = { ...fields, id, dismiss }
    setState((current) => ({ ...current, toasts: [created, ...current.toasts].slice(0, TOAST_LIMIT) }))
    return { id, dismiss, update }
  }

  return { getState, setState, subscribe, toast }
}

/** The page-wide store: toasts raised anywhere are drawn by the one `Toaster`. */
export const ToastStore = createToastStore()

export const toast = ToastStore.toast
