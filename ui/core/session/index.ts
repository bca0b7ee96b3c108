export { AuthProvider } from './AuthProvider'
export { useAuth } from './useAuth'
export type { SessionContextValue, SessionResult, SignInData, SignUpData, SignUpOptions } from './sessionContext'
