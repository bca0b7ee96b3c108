// A test that drives the page in Chromium; on failure every page it opened is saved as a screenshot.
import { mkdir } from 'node:fs/promises'
import { join } from 'node:path'
import { test } from 'node:test'
import type { BrowserContext, Page } from 'playwright-core'
import type { TestAccount } from './accounts'
import { sharedBrowser } from './browser'
import { runSettings, SESSION_STORAGE_KEY } from './settings'

export interface OpenPageOptions {
  /** Start with this account's session already stored, as after an earlier sign-in. */
  signedInAs?: TestAccount
  width?: number
  height?: number
  /** Path (and fragment) to open; "/" when not given. */
  path?: string
}

export interface PageHarness {
  openPage: (options?: OpenPageOptions) => Promise<Page>
  /** Keeps a named picture of the page when the run asks for screens (DOMIVEL_E2E_SCREENS=1). */
  keepScreen: (page: Page, name: string) => Promise<void>
}

const TEST_TIMEOUT_MS = 90_000

/** Waits until no finite animation is running, so a picture shows the screen at rest. */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction(() =>
    document
      .getAnimations()
      .every((animation) => animation.playState !== 'running' || animation.effect?.getTiming().iterations === Infinity),
  )
}

function fileSafe(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-zA-Z0-9]+/g, '-')
    .replace(/^-|-$/g, '')
    .toLowerCase()
    .slice(0, 80)
}

export function pageTest(name: string, body: (harness: PageHarness) => Promise<void>): void {
  test(name, { timeout: TEST_TIMEOUT_MS }, async () => {
    const settings = runSettings()
    const browser = await sharedBrowser()
    const contexts: BrowserContext[] = []
    const pages: Page[] = []
    const pageErrors: string[] = []

    const harness: PageHarness = {
      async openPage(options = {}) {
        const context = await browser.newContext({
          viewport: { width: options.width ?? 1280, height: options.height ?? 800 },
          locale: 'fr-FR',
          storageState: options.signedInAs
            ? {
                cookies: [],
                origins: [
                  {
                    origin: settings.baseUrl,
                    localStorage: [{ name: SESSION_STORAGE_KEY, value: JSON.stringify(options.signedInAs.session) }],
                  },
                ],
              }
            : undefined,
        })
        contexts.push(context)
        context.setDefaultTimeout(15_000)
        const page = await context.newPage()
        pages.push(page)
        page.on('pageerror', (error) => pageErrors.push(error.message))
        await page.goto(new URL(options.path ?? '/', settings.baseUrl).href)
        return page
      },
      async keepScreen(page, screenName) {
        if (!settings.keepScreens) return
        const folder = join(settings.resultsDir, 'screens')
        await mkdir(folder, { recursive: true })
        await settled(page)
        await page.screenshot({ path: join(folder, `${fileSafe(screenName)}.png`) })
      },
    }

    try {
      await body(harness)
      if (pageErrors.length > 0) throw new Error(`the page threw: ${pageErrors.join(' | ')}`)
    } catch (error) {
      await mkdir(settings.resultsDir, { recursive: true })
      await Promise.all(
        pages.map((page, index) =>
          page
            .screenshot({ path: join(settings.resultsDir, `${fileSafe(name)}${pages.length > 1 ? `-${index + 1}` : ''}.png`) })
            .catch(() => undefined),
        ),
      )
      throw error
    } finally {
      await Promise.all(contexts.map((context) => context.close().catch(() => undefined)))
    }
  })
}
