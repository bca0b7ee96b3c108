import { useEffect, useRef, useState, type FormEvent } from 'react'
import { Lock } from 'lucide-react'
import type { Branding } from '../branding/branding'
import { Button } from '../components/button/Button'
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../components/card'
import { DataClient } from '../data/client'
import { isRecoveryFragment } from '../frame/recoveryLink'
import { toast } from '../toast'
import { AuthScreenLayout } from './AuthScreenLayout'
import { IconField } from './IconField'
import { newPasswordProblem } from './newPasswordProblem'
import { StatusCircle } from './StatusCircle'
import { SubmitButton } from './SubmitButton'

/** After a successful change the page reloads at its root after this delay. */
export const RELOAD_AFTER_RESET_MS = 3000

interface ResetPasswordScreenProps {
  branding: Branding
  /**
   * Whether the frame saw a recovery link when the page opened. By the time this screen shows,
   * the data client has already removed the link's parameters from the fragment.
   */
  openedFromRecoveryLink: boolean
}

function loadPageRoot() {
  window.location.assign('/')
}

export function ResetPasswordScreen({ branding, openedFromRecoveryLink }: ResetPasswordScreenProps) {
  const [password, setPassword] = useState('')
  const [confirmation, setConfirmation] = useState('')
  const [submitting, setSubmitting] = useState(false)
  const [done, setDone] = useState(false)
  const [errorText] = useState(() =>
    openedFromRecoveryLink || isRecoveryFragment(window.location.hash) ? '' : 'Lien de réinitialisation invalide ou expiré',
  )
  const reload = useRef<number | undefined>(undefined)

  useEffect(() => () => window.clearTimeout(reload.current), [])

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault()
    const problem = newPasswordProblem(password, confirmation)
    if (problem) {
      toast({ title: 'Erreur', description: problem, variant: 'destructive' })
      return
    }
    setSubmitting(true)
    try {
      const { error } = await DataClient.auth.updateUser({ password })
      if (error) {
        toast({
          title: 'Erreur',
          description: error.message || 'Impossible de réinitialiser le mot de passe',
          variant: 'destructive',
        })
      } else {
        setDone(true)
        toast({
          title: 'Mot de passe réinitialisé ! 🎉',
          description: 'Vous pouvez maintenant vous connecter avec votre nouveau mot de passe.',
          duration: 5000,
        })
        reload.current = window.setTimeout(loadPageRoot, RELOAD_AFTER_RESET_MS)
      }
    } catch (error) {
      console.error('Erreur:', error)
      toast({ title: 'Erreur', description: "Une erreur s'est produite", variant: 'destructive' })
    } finally {
      setSubmitting(false)
    }
  }

  return (
    <AuthScreenLayout
      appName={branding.app_name}
      logoUrl={branding.logo_url}
      brandColor={branding.primary_color}
      subtitle="Réinitialisation du mot de passe"
    >
      <Card className="border-0 bg-white/90 shadow-2xl backdrop-blur">
        {errorText !== '' ? (
          <CardContent className="pt-6 text-center">
            <StatusCircle kind="failure" />
            <CardTitle className="mb-3 text-xl">Lien invalide</CardTitle>
            <p className="mb-6 text-sm text-gray-600">{errorText}</p>
            <Button type="button" onClick={loadPageRoot} className="w-full">
              Retour à la connexion
            </Button>
          </CardContent>
        ) : done ? (
          <CardContent className="pt-6 text-center">
            <StatusCircle kind="success" />
            <CardTitle className="mb-3 text-xl">Mot de passe réinitialisé !</CardTitle>
            <p className="mb-3 text-sm text-gray-600">Votre mot de passe a été modifié avec succès.</p>
            <p className="text-sm text-gray-500">Redirection automatique vers la page de connexion...</p>
          </CardContent>
        ) : (
          <>
            <CardHeader>
              <CardTitle className="text-center">Nouveau mot de passe</CardTitle>
              <CardDescription className="text-center">Choisissez un nouveau mot de passe sécurisé</CardDescription>
            </CardHeader>
            <CardContent>
              <form onSubmit={(event) => void submit(event)} className="space-y-4">
                <IconField
                  id="reset-password-new"
                  label="Nouveau mot de passe"
                  icon={Lock}
                  type="password"
                  autoComplete="new-password"
                  autoFocus
                  required
                  minLength={6}
                  value={password}
                  onChange={(event) => setPassword(event.target.value)}
                />
                <IconField
                  id="reset-password-confirmation"
                  label="Confirmer le mot de passe"
                  icon={Lock}
                  type="password"
                  autoComplete="new-password"
                  required
                  minLength={6}
                  value={confirmation}
                  onChange={(event) => setConfirmation(event.target.value)}
                />
                <p className="text-xs text-gray-500">Le mot de passe doit contenir au moins 6 caractères</p>
                <SubmitButton
                  busy={submitting}
                  busyLabel="Réinitialisation..."
                  label="Réinitialiser le mot de passe"
                />
              </form>
            </CardContent>
          </>
        )}
      </Card>
    </AuthScreenLayout>
  )
}
