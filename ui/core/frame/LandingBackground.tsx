import type { ReactNode } from 'react'

/** The signed-out backdrop: a pale gradient with three slowly drifting blurred discs. */
export function LandingBackground({ children }: { children: ReactNode }) {
  return (
    <div className="relative flex min-h-screen items-center justify-center overflow-hidden bg-gradient-to-br from-blue-50 via-white to-purple-50 p-4">
      <div aria-hidden="true" className="pointer-events-none absolute inset-0">
        <div className="animate-blob absolute -top-10 -left-10 size-96 rounded-full bg-blue-300 opacity-60 mix-blend-multiply blur-3xl" />
        <div className="animate-blob absolute -top-10 -right-10 size-96 rounded-full bg-purple-300 opacity-60 mix-blend-multiply blur-3xl" />
        <div className="animate-blob animation-delay-4000 absolute -bottom-20 left-1/2 size-96 -translate-x-1/2 rounded-full bg-pink-300 opacity-60 mix-blend-multiply blur-3xl" />
      </div>
      <div className="relative z-10 w-full">{children}</div>
    </div>
  )
}
