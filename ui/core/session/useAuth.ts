import { useContext } from 'react'
import { SessionContext, type SessionContextValue } from './sessionContext'

export function useAuth(): SessionContextValue {
  const value = useContext(SessionContext)
  if (value === null) throw new Error('useAuth must be used within an AuthProvider')
  return value
}
