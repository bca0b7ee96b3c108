// Ways to find and wait for the frame's parts in the page, shared by every page's tests.
import assert from 'node:assert/strict'
import type { Locator, Page } from 'playwright-core'

function exactly(text: string): RegExp {
  return new RegExp(`^\\s*${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\s*$`)
}

export interface ShownToast {
  title: string
  description: string
  variant: string
}

/** Waits for the toast with this exact title and tells what it shows. */
export async function waitForToast(page: Page, title: string): Promise<ShownToast> {
  const toast = page
    .locator('.ui-toast')
    .filter({ has: page.locator('.ui-toast-title', { hasText: exactly(title) }) })
    .first()
  await toast.waitFor()
  const description = toast.locator('.ui-toast-description')
  return {
    title,
    description: (await description.count()) > 0 ? ((await description.textContent()) ?? '') : '',
    variant: (await toast.getAttribute('data-variant')) ?? '',
  }
}

export function headerTitle(page: Page): Locator {
  return page.locator('header h1')
}

export function sidebar(page: Page): Locator {
  return page.getByRole('complementary', { name: 'Navigation', includeHidden: true })
}

/** Waits until the working view shows the page with this header title. */
export async function waitForWorkingView(page: Page, title = '📊 Tableau de bord'): Promise<void> {
  await page.locator('header h1', { hasText: exactly(title) }).waitFor()
}

/** Waits until the sign-in card is shown (the landing view). */
export async function waitForSignIn(page: Page): Promise<void> {
  await page.getByRole('button', { name: 'Se connecter', exact: true }).waitFor()
}

export async function signInThroughForm(page: Page, email: string, password: string): Promise<void> {
  await page.getByLabel('Email', { exact: true }).fill(email)
  await page.getByLabel('Mot de passe', { exact: true }).fill(password)
  await page.getByRole('button', { name: 'Se connecter', exact: true }).click()
}

/** The text of the element, failing clearly when it is missing. */
export async function textOf(locator: Locator): Promise<string> {
  const text = await locator.textContent()
  assert.notEqual(text, null, 'element without text')
  return (text ?? '').trim()
}

/** The header's user chip (it opens the settings). */
export function userChip(page: Page): Locator {
  return page.locator('header').getByTitle('Paramètres')
}

/**
 * Waits until a form control shows `expected` (the page may fill it one frame after the change
 * that causes it), then checks it.
 */
export async function expectValue(control: Locator, expected: string, message?: string): Promise<void> {
  const deadline = Date.now() + 5_000
  let actual = await control.inputValue()
  while (actual !== expected && Date.now() < deadline) {
    await new Promise((resolve) => setTimeout(resolve, 50))
    actual = await control.inputValue()
  }
  assert.equal(actual, expected, message)
}
