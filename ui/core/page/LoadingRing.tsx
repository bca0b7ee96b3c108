/** The spinning dashed ring shown in place of a list while it loads. */
export function LoadingRing() {
  return (
    <div className="flex h-64 items-center justify-center">
      <div role="status" aria-label="Chargement" className="size-16 animate-spin rounded-full border-4 border-dashed border-blue-600" />
    </div>
  )
}
