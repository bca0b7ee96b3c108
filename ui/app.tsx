import { StrictMode } from 'react'
import { createRoot } from 'react-dom/client'
import { AppFrame } from './core/frame/AppFrame'
import { AuthProvider } from './core/session/AuthProvider'

export function mountApp(root: HTMLElement): void {
  createRoot(root).render(
    <StrictMode>
      <AuthProvider>
        <AppFrame />
      </AuthProvider>
    </StrictMode>,
  )
}
