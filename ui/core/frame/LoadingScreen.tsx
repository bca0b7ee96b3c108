/** Shown until the first session report has been handled. */
export function LoadingScreen() {
  return (
    <div className="flex min-h-screen items-center justify-center bg-gradient-to-br from-blue-50 to-purple-50">
      <div
        role="status"
        aria-label="Chargement"
        className="size-16 animate-spin rounded-full border-4 border-dashed border-blue-600"
      />
    </div>
  )
}
