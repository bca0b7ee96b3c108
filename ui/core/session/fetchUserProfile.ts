import { DataClient } from '../data/client'
import type { UserProfile } from '../data/records'

/** The `users` row of the account, or null when there is none or it cannot be read. */
export async function fetchUserProfile(userId: string | null | undefined): Promise<UserProfile | null> {
  if (!userId) return null
  try {
    const { data, error } = await DataClient.from('users').select('*').eq('id', userId).single()
    if (error) {
      console.error('Erreur récupération profil:', error)
      return null
    }
    return data as UserProfile
  } catch (error) {
    console.error('Erreur fetchUserProfile:', error)
    return null
  }
}
