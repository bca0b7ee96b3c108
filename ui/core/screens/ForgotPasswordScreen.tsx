import { useState, type FormEvent } from 'react'
import { ArrowLeft, Mail } from 'lucide-react'
import type { Branding } from '../branding/branding'
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from '../components/card'
import { DataClient } from '../data/client'
import { toast } from '../toast'
import { AuthScreenLayout } from './AuthScreenLayout'
import { IconField } from './IconField'
import { StatusCircle } from './StatusCircle'
import { SubmitButton } from './SubmitButton'

interface ForgotPasswordScreenProps {
  branding: Branding
  onBack: () => void
}

/** Where the recovery e-mail's link opens the page. */
export function recoveryRedirectAddress(): string {
  return `${window.location.origin}/reset-password`
}

export function ForgotPasswordScreen({ branding, onBack }: ForgotPasswordScreenProps) {
  const [email, setEmail] = useState('')
  const [sending, setSending] = useState(false)
  const [sent, setSent] = useState(false)

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault()
    setSending(true)
    try {
      const { error } = await DataClient.auth.resetPasswordForEmail(email, { redirectTo: recoveryRedirectAddress() })
      if (error) {
        toast({
          title: 'Erreur',
          description: error.message || "Impossible d'envoyer l'email de réinitialisation",
          variant: 'destructive',
        })
      } else {
        setSent(true)
        toast({
          title: 'Email envoyé ! 📧',
          description: 'Vérifiez votre boîte de réception pour réinitialiser votre mot de passe.',
          duration: 6000,
        })
      }
    } catch (error) {
      console.error('Erreur:', error)
      toast({ title: 'Erreur', description: "Une erreur s'est produite", variant: 'destructive' })
    } finally {
      setSending(false)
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
        {sent ? (
          <CardContent className="pt-6 text-center">
            <StatusCircle kind="success" />
            <CardTitle className="mb-3 text-xl">Email envoyé !</CardTitle>
            <p className="mb-3 text-sm text-gray-600">
              Nous avons envoyé un lien de réinitialisation à <strong className="text-gray-900">{email}</strong>
            </p>
            <p className="text-sm text-gray-600">
              Vérifiez votre boîte de réception et cliquez sur le lien pour réinitialiser votre mot de passe.
            </p>
          </CardContent>
        ) : (
          <>
            <CardHeader>
              <CardTitle className="text-center">Mot de passe oublié ?</CardTitle>
              <CardDescription className="text-center">
                Entrez votre adresse email et nous vous enverrons un lien pour réinitialiser votre mot de passe.
              </CardDescription>
            </CardHeader>
            <CardContent>
              <form onSubmit={(event) => void submit(event)} className="space-y-4">
                <IconField
                  id="forgot-password-email"
                  label="Votre adresse email"
                  icon={Mail}
                  type="email"
                  autoComplete="email"
                  autoFocus
                  required
                  value={email}
                  onChange={(event) => setEmail(event.target.value)}
                />
                <SubmitButton busy={sending} busyLabel="Envoi en cours..." label="Envoyer le lien de réinitialisation" />
              </form>
            </CardContent>
          </>
        )}
        <div className="px-6 pb-6 text-center">
          <button
            type="button"
            onClick={onBack}
            className="inline-flex cursor-pointer items-center gap-2 text-sm font-medium text-blue-600 hover:text-blue-700"
          >
            <ArrowLeft className="size-4" aria-hidden="true" />
            Retour à la connexion
          </button>
        </div>
      </Card>
    </AuthScreenLayout>
  )
}
