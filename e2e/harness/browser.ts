// One headless Chromium per test file: Debian's own build, never a downloaded one.
import { after } from 'node:test'
import { chromium, type Browser } from 'playwright-core'

export const CHROMIUM_PATH = process.env.DOMIVEL_E2E_CHROMIUM ?? '/usr/bin/chromium'

// Without the background-networking switches Chromium keeps calling home, and on a closed
// network that floods the run with refused connections.
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]

let launched: Promise<Browser> | undefined

/** The file's browser, started on first use; Playwright gives it a fresh temporary profile. */
export function sharedBrowser(): Promise<Browser> {
  launched ??= chromium.launch({ executablePath: CHROMIUM_PATH, headless: true, args: CHROMIUM_ARGS, timeout: 60_000 })
  return launched
}

// Registered when the test file imports this module, so it runs once after all of the file's tests.
after(async () => {
  const browser = await launched?.catch(() => undefined)
  await browser?.close()
})
