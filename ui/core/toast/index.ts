export { toast, ToastStore, createToastStore, TOAST_LIMIT } from './toastStore'
export type { Toast, ToastFields, ToastHandle, ToastState, ToastStoreApi, ToastVariant } from './toastStore'
export { useToastStore } from './useToastStore'
export { Toaster } from './Toaster'
