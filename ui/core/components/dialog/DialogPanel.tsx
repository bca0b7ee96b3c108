import { useLayoutEffect, useRef, useState, type ComponentProps } from 'react'
import { X } from 'lucide-react'
import { cn } from '../../lib/cn'
import { useFocusTrap } from './useFocusTrap'
import { useScrollLock } from './useScrollLock'

export interface DialogPanelProps extends ComponentProps<'div'> {
  onClose: () => void
  titleId: string
  descriptionId: string
}

/** The open modal window with its overlay; mounted only while the dialog is open. */
export function DialogPanel({ onClose, titleId, descriptionId, className, children, onKeyDown, ...props }: DialogPanelProps) {
  const panelRef = useRef<HTMLDivElement>(null)
  useScrollLock()
  useFocusTrap(panelRef)
  // Point screen readers at the description only when the dialog has one.
  const [hasDescription, setHasDescription] = useState(false)
  useLayoutEffect(() => {
    const description = document.getElementById(descriptionId)
    setHasDescription(description !== null && panelRef.current?.contains(description) === true)
  })

  return (
    <>
      <div
        className="ui-dialog-overlay"
        data-state="open"
        aria-hidden="true"
        onClick={(event) => {
          if (event.target === event.currentTarget) onClose()
        }}
      />
      <div
        ref={panelRef}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={hasDescription ? descriptionId : undefined}
        tabIndex={-1}
        data-state="open"
        className={cn('ui-dialog-content', className)}
        onKeyDown={(event) => {
          onKeyDown?.(event)
          if (event.key !== 'Escape' || event.defaultPrevented || event.nativeEvent.isComposing) return
          // Only the innermost dialog closes.
          event.stopPropagation()
          onClose()
        }}
        {...props}
      >
        {children}
        <button type="button" className="ui-dialog-close" onClick={onClose}>
          <X className="size-4" aria-hidden="true" />
          <span className="sr-only">Close</span>
        </button>
      </div>
    </>
  )
}
