import type { ComponentProps } from 'react'
import { createPortal } from 'react-dom'
import { useDialogContext } from './dialogContext'
import { DialogPanel } from './DialogPanel'

export function DialogContent(props: ComponentProps<'div'>) {
  const { open, setOpen, titleId, descriptionId } = useDialogContext('DialogContent')
  if (!open) return null
  return createPortal(
    <DialogPanel {...props} onClose={() => setOpen(false)} titleId={titleId} descriptionId={descriptionId} />,
    document.body,
  )
}
