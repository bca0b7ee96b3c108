import assert from 'node:assert/strict'
import type { Page } from 'playwright-core'
import { createAccount } from '../harness/accounts'
import { pageTest } from '../harness/pageTest'
import { insertRows, updateRows } from '../harness/serviceRest'
import { headerTitle, sidebar, textOf, userChip, waitForWorkingView } from '../harness/screens'

/**
 * Waits until the sidebar lies on screen (or off it) with its slide finished; a resize or a click
 * reaches the layout a few frames later, so reading the box at once would race the frame.
 */
async function expectSidebar(page: Page, onScreen: boolean, message?: string): Promise<void> {
  const aside = await sidebar(page).elementHandle()
  assert.ok(aside, 'the sidebar is missing')
  try {
    await page.waitForFunction(
      ([element, wanted]) =>
        element.getAnimations().length === 0 && element.getBoundingClientRect().right > 0 === wanted,
      [aside, onScreen] as const,
      { timeout: 5000 },
    )
  } catch {
    assert.fail(message ?? `the sidebar should be ${onScreen ? 'on' : 'off'} screen`)
  }
}

pageTest('from 1024 px the sidebar is in the layout; at 1023 px it is a drawer', async ({ openPage, keepScreen }) => {
  const account = await createAccount({ fullName: 'Ibrahim Coulibaly' })
  const page = await openPage({ signedInAs: account, width: 1024 })
  await waitForWorkingView(page)

  await expectSidebar(page, true)
  assert.equal(await page.getByRole('button', { name: 'Menu' }).isVisible(), false)
  const main = await page.locator('main').boundingBox()
  assert.equal(main?.x, 256, 'the content starts right of the sidebar')
  await sidebar(page).getByRole('button', { name: 'Contrats' }).click()
  await waitForWorkingView(page, '📋 Contrats')
  await expectSidebar(page, true, 'choosing an entry on a wide window keeps the sidebar')

  await page.setViewportSize({ width: 1023, height: 800 })
  await expectSidebar(page, false, 'the drawer is closed after the resize')
  assert.equal((await page.locator('main').boundingBox())?.x, 0)

  await page.getByRole('button', { name: 'Menu' }).click()
  await expectSidebar(page, true)
  await keepScreen(page, 'working view narrow drawer open')
  await sidebar(page).getByRole('button', { name: 'Paiements' }).click()
  await waitForWorkingView(page, '💰 Paiements')
  await expectSidebar(page, false, 'choosing an entry closes the drawer')
  await keepScreen(page, 'working view narrow')

  // The overlay and the close button close the drawer too.
  await page.getByRole('button', { name: 'Menu' }).click()
  await expectSidebar(page, true)
  await page.mouse.click(1000, 400)
  await expectSidebar(page, false, 'a click on the overlay closes the drawer')
  await page.getByRole('button', { name: 'Menu' }).click()
  await sidebar(page).getByRole('button', { name: 'Fermer' }).click()
  await expectSidebar(page, false, 'the close button closes the drawer')

  // Each resize recomputes the flag: wider opens it, narrower again closes it.
  await page.setViewportSize({ width: 1280, height: 800 })
  await expectSidebar(page, true)
  await page.setViewportSize({ width: 900, height: 800 })
  await expectSidebar(page, false)
})

pageTest('the user chip falls back to the e-mail and names the super administrator', async ({ openPage }) => {
  const account = await createAccount({ fullName: '' })
  const localPart = account.email.split('@')[0]
  const page = await openPage({ signedInAs: account })
  await waitForWorkingView(page)
  const chip = userChip(page)
  await chip.getByText(localPart, { exact: true }).waitFor()
  assert.equal(await textOf(chip), `${localPart}Owner${localPart[0].toUpperCase()}`)

  await updateRows('users', { id: account.userId }, { role: 'super_admin' })
  await page.reload()
  await chip.getByText('Super Admin', { exact: true }).waitFor()

  await chip.click()
  assert.equal(await headerTitle(page).textContent(), '⚙️ Paramètres')
})

pageTest('an empty application name in the branding keeps "Domivel"', async ({ openPage }) => {
  const account = await createAccount()
  const [branding] = await insertRows('app_customization', [
    { owner_id: account.userId, app_name: 'Résidence Les Palmiers', primary_color: '#0EA5E9' },
  ])
  const page = await openPage({ signedInAs: account })
  await waitForWorkingView(page)
  await sidebar(page).getByText('Résidence Les Palmiers', { exact: true }).waitFor()
  assert.equal(await page.title(), 'Résidence Les Palmiers - Gestion digitale des loyers')

  await updateRows('app_customization', { id: branding.id }, { app_name: '' })
  await page.reload()
  await waitForWorkingView(page)
  await sidebar(page).getByText('Plateforme de gestion').waitFor()
  await page.waitForFunction(() => document.title === 'Domivel - Gestion digitale des loyers')
  assert.equal(await sidebar(page).getByText('Domivel', { exact: true }).count(), 1)
})
