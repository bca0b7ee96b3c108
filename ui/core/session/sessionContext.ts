import { createContext } from 'react'
import type { AuthError, Session, User } from '@supabase/supabase-js'
import type { UserProfile } from '../data/records'

/** What every session operation answers: `error` is null on success, and then `data` is the service's. */
export interface SessionResult<Data> {
  data: Data | null
  error: AuthError | null
}

export interface SignUpOptions {
  data?: Record<string, unknown>
}

export interface SignUpData {
  user: User | null
  session: Session | null
}

export interface SignInData {
  user: User
  session: Session
}

export interface SessionContextValue {
  user: User | null
  session: Session | null
  profile: UserProfile | null
  loading: boolean
  signUp: (email: string, password: string, options?: SignUpOptions) => Promise<SessionResult<SignUpData>>
  signIn: (email: string, password: string) => Promise<SessionResult<SignInData>>
  signOut: () => Promise<SessionResult<null>>
  refreshProfile: () => Promise<void>
}

export const SessionContext = createContext<SessionContextValue | null>(null)
