import { useEffect, useState } from 'react'
import { X } from 'lucide-react'
import { cn } from '../lib/cn'
import type { Toast } from './toastStore'
import { useSwipeToClose } from './useSwipeToClose'

/** Length of the leave animation; the toast is removed from the store once it has played. */
export const TOAST_LEAVE_MS = 150

export function ToastItem({ toast }: { toast: Toast }) {
  const { title, description, action, variant = 'default', dismiss } = toast
  const [leaving, setLeaving] = useState(false)
  const close = () => setLeaving(true)
  const swipe = useSwipeToClose(close)

  useEffect(() => {
    if (!leaving) return
    const timer = setTimeout(dismiss, TOAST_LEAVE_MS)
    return () => clearTimeout(timer)
  }, [leaving, dismiss])

  const destructive = variant === 'destructive'
  return (
    <li
      role={destructive ? 'alert' : 'status'}
      aria-atomic="true"
      data-variant={variant}
      data-leaving={leaving || undefined}
      className={cn('ui-toast', destructive && 'ui-toast-destructive')}
      {...swipe}
    >
      <div className="grid gap-1">
        {title ? <div className="ui-toast-title">{title}</div> : null}
        {description ? <div className="ui-toast-description">{description}</div> : null}
      </div>
      {action}
      <button type="button" className="ui-toast-close" aria-label="Fermer" title="Fermer" onClick={close}>
        <X className="size-4" aria-hidden="true" />
      </button>
    </li>
  )
}
