import { useEffect, useSyncExternalStore } from 'react'
import { ToastStore, type ToastStoreApi } from './toastStore'
import { toastDelay } from './toastDelay'

/**
 * Follows the toast store and removes its toasts on time. Every component using it runs its
 * own timers, restarted on each change of the list, so the first timer to fire removes a toast.
 */
export function useToastStore(store: ToastStoreApi = ToastStore) {
  const { toasts } = useSyncExternalStore(store.subscribe, store.getState, store.getState)

  useEffect(() => {
    const timers: ReturnType<typeof setTimeout>[] = []
    for (const item of toasts) {
      const delay = toastDelay(item.duration)
      if (delay !== null) timers.push(setTimeout(item.dismiss, delay))
    }
    return () => timers.forEach(clearTimeout)
  }, [toasts])

  return { toast: store.toast, toasts }
}
