// Accounts made straight through the service's sign-up, for tests that start signed in.
import { randomBytes } from 'node:crypto'
import { runSettings, SERVICE_URL } from './settings'

export interface StoredSession {
  access_token: string
  refresh_token: string
  expires_in: number
  expires_at: number
  token_type: string
  user: { id: string; email: string; [field: string]: unknown }
  [field: string]: unknown
}

export interface TestAccount {
  email: string
  password: string
  userId: string
  session: StoredSession
}

let counter = 0

/** An address no other test of the run uses. */
export function uniqueEmail(label = 'compte'): string {
  counter += 1
  return `${label}-${process.pid}-${counter}-${randomBytes(3).toString('hex')}@exemple.test`
}

export async function createAccount(options: { email?: string; password?: string; fullName?: string } = {}): Promise<TestAccount> {
  const { anonKey } = runSettings()
  const email = options.email ?? uniqueEmail()
  const password = options.password ?? `motdepasse-${randomBytes(4).toString('hex')}`
  const response = await fetch(`${SERVICE_URL}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: anonKey, Authorization: `Bearer ${anonKey}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email, password, data: options.fullName === undefined ? {} : { full_name: options.fullName } }),
  })
  const body = (await response.json()) as Partial<StoredSession> & { msg?: string; message?: string }
  if (!response.ok || !body.access_token || !body.user) {
    throw new Error(`sign-up of ${email} failed (${response.status}): ${JSON.stringify(body)}`)
  }
  const session = {
    ...body,
    expires_at: body.expires_at ?? Math.floor(Date.now() / 1000) + (body.expires_in ?? 3600),
  } as StoredSession
  return { email, password, userId: session.user.id, session }
}
