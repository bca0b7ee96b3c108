// @vitest-environment happy-dom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { Session } from '@supabase/supabase-js'
import { act, render, type Rendered } from '../testing/render'
import { ToastStore } from '../toast'
import type { SessionContextValue } from './sessionContext'

type Listener = (event: string, session: Session | null) => void
type ProfileAnswer = { data: unknown; error: unknown }

// A stand-in for the data client that lets each test decide when every answer arrives.
const fake = vi.hoisted(() => {
  const state = {
    listeners: [] as Listener[],
    resolveGetSession: (_session: Session | null) => {},
    profileReads: [] as { userId: string; resolve: (answer: ProfileAnswer) => void }[],
  }
  const client = {
    auth: {
      getSession: () =>
        new Promise<{ data: { session: Session | null } }>((resolve) => {
          state.resolveGetSession = (session) => resolve({ data: { session } })
        }),
      onAuthStateChange: (listener: Listener) => {
        state.listeners.push(listener)
        return { data: { subscription: { unsubscribe: () => state.listeners.splice(state.listeners.indexOf(listener), 1) } } }
      },
      signInWithPassword: vi.fn(),
      signUp: vi.fn(),
      signOut: vi.fn(),
    },
    from: (table: string) => ({
      select: () => ({
        eq: (_column: string, userId: string) => ({
          single: () =>
            new Promise<ProfileAnswer>((resolve) => {
              if (table !== 'users') throw new Error(`unexpected table ${table}`)
              state.profileReads.push({ userId, resolve })
            }),
        }),
      }),
    }),
  }
  return { state, client }
})

vi.mock('../data/client', () => ({ DataClient: fake.client }))

const { AuthProvider } = await import('./AuthProvider')
const { useAuth } = await import('./useAuth')

function sessionOf(userId: string): Session {
  return { access_token: `token-${userId}`, user: { id: userId, email: `${userId}@exemple.ci` } } as unknown as Session
}

async function settle() {
  await act(async () => {
    await Promise.resolve()
  })
}

describe('AuthProvider', () => {
  let rendered: Rendered | undefined
  let seen: SessionContextValue[]

  function Probe() {
    seen.push(useAuth())
    return null
  }

  beforeEach(() => {
    seen = []
    fake.state.listeners = []
    fake.state.profileReads = []
    ToastStore.setState({ toasts: [] })
  })
  afterEach(() => rendered?.unmount())

  const latest = () => seen[seen.length - 1]

  it('stays loading until the first report has its profile, and never loads again', async () => {
    rendered = render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    )
    expect(latest()).toMatchObject({ loading: true, session: null, user: null, profile: null })

    act(() => fake.state.listeners[0]('SIGNED_IN', sessionOf('u1')))
    await settle()
    expect(latest()).toMatchObject({ loading: true, user: { id: 'u1' } })

    await act(async () => fake.state.profileReads[0].resolve({ data: { id: 'u1', role: 'owner' }, error: null }))
    expect(latest()).toMatchObject({ loading: false, profile: { id: 'u1', role: 'owner' } })

    act(() => fake.state.listeners[0]('SIGNED_IN', sessionOf('u2')))
    await settle()
    const firstReady = seen.findIndex((value) => !value.loading)
    expect(seen.slice(firstReady).every((value) => !value.loading)).toBe(true)
  })

  it('handles the start-up answer and the change report alike; the last read to finish decides', async () => {
    rendered = render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    )
    await act(async () => fake.state.resolveGetSession(sessionOf('u1')))
    act(() => fake.state.listeners[0]('INITIAL_SESSION', sessionOf('u1')))
    await settle()
    expect(fake.state.profileReads.map((read) => read.userId)).toEqual(['u1', 'u1'])

    await act(async () => fake.state.profileReads[1].resolve({ data: { id: 'u1', full_name: 'Seconde' }, error: null }))
    await act(async () => fake.state.profileReads[0].resolve({ data: { id: 'u1', full_name: 'Première' }, error: null }))
    expect(latest().profile).toEqual({ id: 'u1', full_name: 'Première' })
  })

  it('a failed profile read leaves the profile empty and the session in place', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    rendered = render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    )
    act(() => fake.state.listeners[0]('SIGNED_IN', sessionOf('u1')))
    await settle()
    const failure = { code: 'PGRST116', message: 'Cannot coerce the result to a single JSON object' }
    await act(async () => fake.state.profileReads[0].resolve({ data: null, error: failure }))
    expect(latest()).toMatchObject({ loading: false, profile: null, session: { access_token: 'token-u1' } })
    expect(consoleError).toHaveBeenCalledWith('Erreur récupération profil:', failure)
  })

  it('a report without a session ends loading without reading a profile', async () => {
    rendered = render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    )
    await act(async () => fake.state.resolveGetSession(null))
    expect(latest()).toMatchObject({ loading: false, session: null, user: null, profile: null })
    expect(fake.state.profileReads).toHaveLength(0)
  })

  it('stops listening to session changes once unmounted', () => {
    rendered = render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    )
    expect(fake.state.listeners).toHaveLength(1)
    rendered.unmount()
    rendered = undefined
    expect(fake.state.listeners).toHaveLength(0)
  })
})

describe('useAuth', () => {
  it('fails outside an AuthProvider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    function Orphan() {
      useAuth()
      return null
    }
    expect(() => render(<Orphan />)).toThrow('useAuth must be used within an AuthProvider')
  })
})

describe('session operations', () => {
  const lastToast = () => ToastStore.getState().toasts[0]

  beforeEach(() => ToastStore.setState({ toasts: [] }))

  it.each([
    [
      'sign-in failure with the service message',
      () => fake.client.auth.signInWithPassword.mockResolvedValue({ data: { user: null, session: null }, error: { message: 'Invalid login credentials' } }),
      (ops: SessionContextValue) => ops.signIn('a@b.c', 'mauvais'),
      { title: 'Échec de la connexion', description: 'Invalid login credentials', variant: 'destructive' },
    ],
    [
      'sign-in failure without a message',
      () => fake.client.auth.signInWithPassword.mockResolvedValue({ data: { user: null, session: null }, error: { message: '' } }),
      (ops: SessionContextValue) => ops.signIn('a@b.c', 'mauvais'),
      { title: 'Échec de la connexion', description: 'Email ou mot de passe incorrect', variant: 'destructive' },
    ],
    [
      'sign-in success',
      () => fake.client.auth.signInWithPassword.mockResolvedValue({ data: sessionOf('awa'), error: null }),
      (ops: SessionContextValue) => ops.signIn('awa@exemple.ci', 'secret1'),
      { title: 'Connexion réussie ! 👋', description: 'Bienvenue awa@exemple.ci', duration: 3000 },
    ],
    [
      'sign-up that needs a confirmation',
      () => fake.client.auth.signUp.mockResolvedValue({ data: { user: { id: 'n' }, session: null }, error: null }),
      (ops: SessionContextValue) => ops.signUp('n@b.c', 'secret1', { data: { full_name: 'N' } }),
      { title: 'Inscription réussie ! 📧', description: 'Veuillez vérifier votre email pour confirmer votre compte.', duration: 6000 },
    ],
    [
      'sign-up with a session',
      () => fake.client.auth.signUp.mockResolvedValue({ data: { user: { id: 'n' }, session: sessionOf('n') }, error: null }),
      (ops: SessionContextValue) => ops.signUp('n@b.c', 'secret1'),
      { title: 'Bienvenue ! 🎉', description: 'Votre compte a été créé avec succès.', duration: 4000 },
    ],
    [
      'sign-up failure',
      () => fake.client.auth.signUp.mockResolvedValue({ data: { user: null, session: null }, error: { message: '' } }),
      (ops: SessionContextValue) => ops.signUp('n@b.c', 'secret1'),
      { title: "Échec de l'inscription", description: "Une erreur s'est produite", variant: 'destructive' },
    ],
    [
      'sign-out failure, in English',
      () => fake.client.auth.signOut.mockResolvedValue({ error: { message: '' } }),
      (ops: SessionContextValue) => ops.signOut(),
      { title: 'Sign out Failed', description: 'Something went wrong', variant: 'destructive' },
    ],
  ])('%s', async (_case, arrange, run, expected) => {
    arrange()
    let ops: SessionContextValue | undefined
    function Grab() {
      ops = useAuth()
      return null
    }
    const rendered = render(
      <AuthProvider>
        <Grab />
      </AuthProvider>,
    )
    await run(ops!)
    expect(lastToast()).toMatchObject(expected)
    rendered.unmount()
  })

  it('signs out every session of the user', async () => {
    fake.client.auth.signOut.mockResolvedValue({ error: null })
    let ops: SessionContextValue | undefined
    function Grab() {
      ops = useAuth()
      return null
    }
    const rendered = render(
      <AuthProvider>
        <Grab />
      </AuthProvider>,
    )
    expect(await ops!.signOut()).toEqual({ data: null, error: null })
    expect(fake.client.auth.signOut).toHaveBeenCalledWith({ scope: 'global' })
    expect(ToastStore.getState().toasts).toHaveLength(0)
    rendered.unmount()
  })
})
