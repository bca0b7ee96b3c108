import { DataClient } from '../data/client'
import { toast } from '../toast'
import type { SessionResult, SignInData, SignUpData, SignUpOptions } from './sessionContext'

// The operations report their outcome themselves, so the screens that call them add nothing.

export async function signUp(
  email: string,
  password: string,
  options?: SignUpOptions,
): Promise<SessionResult<SignUpData>> {
  const { data, error } = await DataClient.auth.signUp({ email, password, options: { data: options?.data } })
  if (error) {
    toast({
      title: "Échec de l'inscription",
      description: error.message || "Une erreur s'est produite",
      variant: 'destructive',
    })
    return { data: null, error }
  }
  if (data.user && !data.session) {
    toast({
      title: 'Inscription réussie ! 📧',
      description: 'Veuillez vérifier votre email pour confirmer votre compte.',
      duration: 6000,
    })
  } else if (data.session) {
    toast({ title: 'Bienvenue ! 🎉', description: 'Votre compte a été créé avec succès.', duration: 4000 })
  }
  return { data, error: null }
}

export async function signIn(email: string, password: string): Promise<SessionResult<SignInData>> {
  const { data, error } = await DataClient.auth.signInWithPassword({ email, password })
  if (error) {
    toast({
      title: 'Échec de la connexion',
      description: error.message || 'Email ou mot de passe incorrect',
      variant: 'destructive',
    })
    return { data: null, error }
  }
  toast({ title: 'Connexion réussie ! 👋', description: `Bienvenue ${data.user.email ?? ''}`, duration: 3000 })
  return { data, error: null }
}

/** Ends every session of the user; the client treats an already-gone session as signed out. */
export async function signOut(): Promise<SessionResult<null>> {
  const { error } = await DataClient.auth.signOut({ scope: 'global' })
  if (error) {
    toast({ title: 'Sign out Failed', description: error.message || 'Something went wrong', variant: 'destructive' })
    return { data: null, error }
  }
  return { data: null, error: null }
}
