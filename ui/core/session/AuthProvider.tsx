import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react'
import type { Session, User } from '@supabase/supabase-js'
import { DataClient } from '../data/client'
import type { UserProfile } from '../data/records'
import { fetchUserProfile } from './fetchUserProfile'
import { SessionContext, type SessionContextValue } from './sessionContext'
import { signIn, signOut, signUp } from './sessionOperations'

/** Publishes who is signed in, with the account's profile, to everything below it. */
export function AuthProvider({ children }: { children: ReactNode }) {
  const [session, setSession] = useState<Session | null>(null)
  const [user, setUser] = useState<User | null>(null)
  const [profile, setProfile] = useState<UserProfile | null>(null)
  const [loading, setLoading] = useState(true)

  useEffect(() => {
    let mounted = true

    // Reads are not cancelled: when reports overlap, the last read to finish decides the profile.
    const handleSessionReport = async (reported: Session | null) => {
      if (!mounted) return
      const reportedUser = reported?.user ?? null
      setSession(reported)
      setUser(reportedUser)
      const nextProfile = reportedUser?.id ? await fetchUserProfile(reportedUser.id) : null
      if (!mounted) return
      setProfile(nextProfile)
      setLoading(false)
    }

    // The client answers only after its own start-up, which takes over a session from the URL.
    void DataClient.auth.getSession().then(({ data }) => handleSessionReport(data.session))

    // The callback must not hold the client up: the profile read needs the client's session lock,
    // which the client keeps while it notifies.
    const { data } = DataClient.auth.onAuthStateChange((_event, reported) => {
      void handleSessionReport(reported)
    })

    return () => {
      mounted = false
      data.subscription.unsubscribe()
    }
  }, [])

  const refreshProfile = useCallback(async () => {
    setProfile(await fetchUserProfile(user?.id))
  }, [user])

  const value = useMemo<SessionContextValue>(
    () => ({ user, session, profile, loading, signUp, signIn, signOut, refreshProfile }),
    [user, session, profile, loading, refreshProfile],
  )

  return <SessionContext.Provider value={value}>{children}</SessionContext.Provider>
}
