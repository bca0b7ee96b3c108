import { createPortal } from 'react-dom'
import { ToastItem } from './ToastItem'
import { useToastStore } from './useToastStore'

/** Draws the toasts. Rendered into the body so that it stays above every dialog. */
export function Toaster() {
  const { toasts } = useToastStore()
  return createPortal(
    <section aria-label="Notifications">
      <ol className="ui-toast-viewport">
        {toasts.map((item) => (
          <ToastItem key={item.id} toast={item} />
        ))}
      </ol>
    </section>,
    document.body,
  )
}
