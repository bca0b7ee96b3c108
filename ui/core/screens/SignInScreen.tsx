import { useEffect, useRef, useState, type FormEvent } from 'react'
import { Lock, Mail, User } from 'lucide-react'
import { DEFAULT_BRANDING, signInBrandingFrom, type Branding } from '../branding/branding'
import { readBrandingRow } from '../branding/readBrandingRow'
import { Card, CardContent, CardHeader, CardTitle } from '../components/card'
import { useAuth } from '../session/useAuth'
import { AuthScreenLayout } from './AuthScreenLayout'
import { ForgotPasswordScreen } from './ForgotPasswordScreen'
import { IconField } from './IconField'
import { SubmitButton } from './SubmitButton'

type Mode = 'sign-in' | 'sign-up'

interface SignInForm {
  email: string
  password: string
  full_name: string
}

const EMPTY_FORM: SignInForm = { email: '', password: '', full_name: '' }

/** After a sign-up that did not open a session, the form goes back to sign-in after this delay. */
export const BACK_TO_SIGN_IN_MS = 2000

export function SignInScreen() {
  const { signIn, signUp } = useAuth()
  const [mode, setMode] = useState<Mode>('sign-in')
  const [form, setForm] = useState<SignInForm>(EMPTY_FORM)
  const [submitting, setSubmitting] = useState(false)
  const [showForgotPassword, setShowForgotPassword] = useState(false)
  const [branding, setBranding] = useState<Branding>(DEFAULT_BRANDING)
  const backToSignIn = useRef<number | undefined>(undefined)

  useEffect(() => {
    let current = true
    void readBrandingRow().then((row) => {
      if (current && row) setBranding(signInBrandingFrom(row))
    })
    return () => {
      current = false
      window.clearTimeout(backToSignIn.current)
    }
  }, [])

  if (showForgotPassword) {
    return <ForgotPasswordScreen branding={branding} onBack={() => setShowForgotPassword(false)} />
  }

  const setField = (field: keyof SignInForm) => (value: string) => setForm((old) => ({ ...old, [field]: value }))

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault()
    setSubmitting(true)
    try {
      if (mode === 'sign-in') {
        const { error } = await signIn(form.email, form.password)
        if (!error) setForm(EMPTY_FORM)
      } else {
        const { error } = await signUp(form.email, form.password, { data: { full_name: form.full_name } })
        if (!error) {
          window.clearTimeout(backToSignIn.current)
          backToSignIn.current = window.setTimeout(() => {
            setMode('sign-in')
            setForm((old) => ({ ...EMPTY_FORM, email: old.email }))
          }, BACK_TO_SIGN_IN_MS)
        }
      }
    } catch (error) {
      console.error("Erreur lors de l'authentification:", error)
    } finally {
      setSubmitting(false)
    }
  }

  const signingUp = mode === 'sign-up'

  return (
    <AuthScreenLayout
      appName={branding.app_name}
      logoUrl={branding.logo_url}
      brandColor={branding.primary_color}
      subtitle="Plateforme de gestion"
    >
      <Card className="border-0 bg-white/90 shadow-2xl backdrop-blur">
        <CardHeader>
          <CardTitle className="text-center">{signingUp ? 'Créer un compte' : 'Bienvenue !'}</CardTitle>
        </CardHeader>
        <CardContent>
          <form onSubmit={(event) => void submit(event)} className="space-y-4">
            {signingUp && (
              <IconField
                id="sign-in-full-name"
                label="Nom complet"
                icon={User}
                autoComplete="name"
                required
                value={form.full_name}
                onChange={(event) => setField('full_name')(event.target.value)}
              />
            )}
            <IconField
              id="sign-in-email"
              label="Email"
              icon={Mail}
              type="email"
              autoComplete="email"
              autoFocus
              required
              value={form.email}
              onChange={(event) => setField('email')(event.target.value)}
            />
            <IconField
              id="sign-in-password"
              label="Mot de passe"
              icon={Lock}
              type="password"
              autoComplete={signingUp ? 'new-password' : 'current-password'}
              required
              minLength={6}
              value={form.password}
              onChange={(event) => setField('password')(event.target.value)}
            />
            {!signingUp && (
              <div className="text-right">
                <button
                  type="button"
                  onClick={() => setShowForgotPassword(true)}
                  className="cursor-pointer text-sm font-medium text-blue-600 hover:text-blue-700 hover:underline"
                >
                  Mot de passe oublié ?
                </button>
              </div>
            )}
            <SubmitButton
              busy={submitting}
              busyLabel="Chargement..."
              label={signingUp ? 'Créer mon compte' : 'Se connecter'}
            />
          </form>
        </CardContent>
      </Card>
      <p className="mt-6 text-center">
        <button
          type="button"
          onClick={() => setMode(signingUp ? 'sign-in' : 'sign-up')}
          className="cursor-pointer text-sm text-gray-600 hover:text-gray-900"
        >
          {signingUp ? 'Déjà un compte ? ' : 'Pas encore de compte ? '}
          <span className="font-semibold text-blue-600">{signingUp ? 'Se connecter' : "S'inscrire"}</span>
        </button>
      </p>
    </AuthScreenLayout>
  )
}
