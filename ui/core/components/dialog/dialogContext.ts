import { createContext, useContext } from 'react'

export interface DialogContextValue {
  open: boolean
  setOpen: (open: boolean) => void
  titleId: string
  descriptionId: string
}

export const DialogContext = createContext<DialogContextValue | null>(null)

export function useDialogContext(component: string): DialogContextValue {
  const context = useContext(DialogContext)
  if (!context) throw new Error(`${component} must be placed inside Dialog`)
  return context
}
