// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { act, render, type Rendered } from '../testing/render'
import { SessionContext, type SessionContextValue } from '../session/sessionContext'

// The screen reads the branding at mount; here there is none to read.
vi.mock('../data/client', () => ({
  DataClient: {
    from: () => ({
      select: () => ({ limit: () => ({ single: async () => ({ data: null, error: { code: 'PGRST116', message: '' } }) }) }),
    }),
  },
}))

const { SignInScreen, BACK_TO_SIGN_IN_MS } = await import('./SignInScreen')

function sessionWith(operations: Partial<SessionContextValue>): SessionContextValue {
  return {
    user: null,
    session: null,
    profile: null,
    loading: false,
    signUp: vi.fn(),
    signIn: vi.fn(),
    signOut: vi.fn(),
    refreshProfile: vi.fn(),
    ...operations,
  }
}

function type(container: HTMLElement, label: string, value: string) {
  const input = container.querySelector<HTMLInputElement>(`input[placeholder="${label}"]`)
  if (!input) throw new Error(`no field "${label}"`)
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set?.call(input, value)
    input.dispatchEvent(new Event('input', { bubbles: true }))
  })
}

function field(container: HTMLElement, label: string): HTMLInputElement | null {
  return container.querySelector<HTMLInputElement>(`input[placeholder="${label}"]`)
}

function click(container: HTMLElement, text: string) {
  const button = Array.from(container.querySelectorAll('button')).find((candidate) => candidate.textContent === text)
  if (!button) throw new Error(`no button "${text}"`)
  act(() => button.click())
}

async function submit(container: HTMLElement) {
  await act(async () => {
    container.querySelector('form')?.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true }))
  })
}

const title = (container: HTMLElement) => container.querySelector('.ui-card-title')?.textContent

describe('SignInScreen', () => {
  let rendered: Rendered | undefined
  beforeEach(() => vi.useFakeTimers())
  afterEach(() => {
    rendered?.unmount()
    vi.useRealTimers()
  })

  it('after a sign-up that awaits confirmation, returns to sign-in keeping only the e-mail', async () => {
    const signUp = vi.fn().mockResolvedValue({ data: { user: { id: 'n' }, session: null }, error: null })
    rendered = render(
      <SessionContext.Provider value={sessionWith({ signUp })}>
        <SignInScreen />
      </SessionContext.Provider>,
    )
    const { container } = rendered
    click(container, "Pas encore de compte ? S'inscrire")
    expect(title(container)).toBe('Créer un compte')
    type(container, 'Nom complet', 'Awa Traoré')
    type(container, 'Email', 'awa@exemple.ci')
    type(container, 'Mot de passe', 'secret1')
    await submit(container)
    expect(signUp).toHaveBeenCalledWith('awa@exemple.ci', 'secret1', { data: { full_name: 'Awa Traoré' } })

    act(() => vi.advanceTimersByTime(BACK_TO_SIGN_IN_MS - 1))
    expect(title(container)).toBe('Créer un compte')
    act(() => vi.advanceTimersByTime(1))
    expect(title(container)).toBe('Bienvenue !')
    expect(field(container, 'Email')?.value).toBe('awa@exemple.ci')
    expect(field(container, 'Mot de passe')?.value).toBe('')
    expect(field(container, 'Nom complet')).toBeNull()
    click(container, "Pas encore de compte ? S'inscrire")
    expect(field(container, 'Nom complet')?.value).toBe('')
  })

  it('a refused sign-up keeps the sign-up form as it was', async () => {
    const signUp = vi.fn().mockResolvedValue({ data: null, error: { message: 'User already registered' } })
    rendered = render(
      <SessionContext.Provider value={sessionWith({ signUp })}>
        <SignInScreen />
      </SessionContext.Provider>,
    )
    const { container } = rendered
    click(container, "Pas encore de compte ? S'inscrire")
    type(container, 'Email', 'awa@exemple.ci')
    type(container, 'Mot de passe', 'secret1')
    await submit(container)
    act(() => vi.advanceTimersByTime(BACK_TO_SIGN_IN_MS * 2))
    expect(title(container)).toBe('Créer un compte')
    expect(field(container, 'Mot de passe')?.value).toBe('secret1')
  })

  it('switching modes keeps the typed values, and the forgotten-password screen gives them back', () => {
    rendered = render(
      <SessionContext.Provider value={sessionWith({})}>
        <SignInScreen />
      </SessionContext.Provider>,
    )
    const { container } = rendered
    type(container, 'Email', 'kofi@exemple.ci')
    type(container, 'Mot de passe', 'abcdef')
    click(container, "Pas encore de compte ? S'inscrire")
    expect(field(container, 'Email')?.value).toBe('kofi@exemple.ci')
    click(container, 'Déjà un compte ? Se connecter')
    click(container, 'Mot de passe oublié ?')
    expect(title(container)).toBe('Mot de passe oublié ?')
    click(container, 'Retour à la connexion')
    expect(title(container)).toBe('Bienvenue !')
    expect(field(container, 'Mot de passe')?.value).toBe('abcdef')
  })

  it('an exception while signing in is logged and the button comes back', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    const signIn = vi.fn().mockRejectedValue(new Error('réseau coupé'))
    rendered = render(
      <SessionContext.Provider value={sessionWith({ signIn })}>
        <SignInScreen />
      </SessionContext.Provider>,
    )
    const { container } = rendered
    type(container, 'Email', 'kofi@exemple.ci')
    type(container, 'Mot de passe', 'abcdef')
    await submit(container)
    expect(consoleError).toHaveBeenCalledWith("Erreur lors de l'authentification:", expect.any(Error))
    const button = container.querySelector<HTMLButtonElement>('button[type="submit"]')
    expect(button?.disabled).toBe(false)
    expect(button?.textContent).toBe('Se connecter')
  })
})
