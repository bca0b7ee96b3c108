// What the runner hands to the test processes, and the fixed facts both sides share.
import { readFileSync } from 'node:fs'
import { dirname, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

export const REPO_ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..')

/**
 * The page is built against this address, so the service must answer there. DOMIVEL_E2E_PORT
 * moves it for a page built with a matching VITE_DATA_SERVICE_URL (see e2e/README.md).
 */
export const SERVICE_PORT = Number(process.env.DOMIVEL_E2E_PORT ?? 54321)
export const SERVICE_URL = `http://127.0.0.1:${SERVICE_PORT}`

/** Where the data client keeps the session: "sb-" + first label of the service's host + "-auth-token". */
export const SESSION_STORAGE_KEY = `sb-${new URL(SERVICE_URL).hostname.split('.')[0]}-auth-token`

/** The public key the page was built with: the environment wins over ui/.env, as in the build. */
export function pagePublicKey(): string {
  const fromEnvironment = process.env.VITE_DATA_SERVICE_PUBLIC_KEY?.trim()
  if (fromEnvironment) return fromEnvironment
  const envFile = readFileSync(resolve(REPO_ROOT, 'ui/.env'), 'utf8')
  const line = envFile.split('\n').find((entry) => entry.startsWith('VITE_DATA_SERVICE_PUBLIC_KEY='))
  const key = line?.slice('VITE_DATA_SERVICE_PUBLIC_KEY='.length).trim()
  if (!key) throw new Error('ui/.env has no VITE_DATA_SERVICE_PUBLIC_KEY')
  return key
}

export interface RunSettings {
  /** Origin that serves the page. */
  baseUrl: string
  /** Whether the data service itself serves the page. */
  browserMode: boolean
  anonKey: string
  serviceRoleKey: string
  dataDir: string
  resultsDir: string
  /** Save named screenshots of the screens the tests pass through. */
  keepScreens: boolean
}

const ENV_NAMES = {
  baseUrl: 'DOMIVEL_E2E_BASE_URL',
  browserMode: 'DOMIVEL_E2E_BROWSER_MODE',
  anonKey: 'DOMIVEL_E2E_ANON_KEY',
  serviceRoleKey: 'DOMIVEL_E2E_SERVICE_ROLE_KEY',
  dataDir: 'DOMIVEL_E2E_DATA_DIR',
  resultsDir: 'DOMIVEL_E2E_RESULTS_DIR',
  keepScreens: 'DOMIVEL_E2E_SCREENS',
} as const

export function settingsToEnvironment(settings: RunSettings): Record<string, string> {
  return {
    [ENV_NAMES.baseUrl]: settings.baseUrl,
    [ENV_NAMES.browserMode]: settings.browserMode ? '1' : '0',
    [ENV_NAMES.anonKey]: settings.anonKey,
    [ENV_NAMES.serviceRoleKey]: settings.serviceRoleKey,
    [ENV_NAMES.dataDir]: settings.dataDir,
    [ENV_NAMES.resultsDir]: settings.resultsDir,
    [ENV_NAMES.keepScreens]: settings.keepScreens ? '1' : '0',
  }
}

let cached: RunSettings | undefined

/** The settings inside a test process; a test started without the runner fails here, clearly. */
export function runSettings(): RunSettings {
  if (cached) return cached
  const read = (name: string) => {
    const value = process.env[name]
    if (!value) throw new Error(`${name} is not set: run the end-to-end tests with "npm run test:e2e"`)
    return value
  }
  cached = {
    baseUrl: read(ENV_NAMES.baseUrl),
    browserMode: read(ENV_NAMES.browserMode) === '1',
    anonKey: read(ENV_NAMES.anonKey),
    serviceRoleKey: read(ENV_NAMES.serviceRoleKey),
    dataDir: read(ENV_NAMES.dataDir),
    resultsDir: read(ENV_NAMES.resultsDir),
    keepScreens: process.env[ENV_NAMES.keepScreens] === '1',
  }
  return cached
}
