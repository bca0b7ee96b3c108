import assert from 'node:assert/strict'
import type { Locator, Page } from 'playwright-core'
import { createAccount, type TestAccount } from '../harness/accounts'
import { pageTest } from '../harness/pageTest'
import { deleteRows, insertRows, selectRows } from '../harness/serviceRest'
import { expectValue, sidebar, waitForToast, waitForWorkingView } from '../harness/screens'

type Row = Record<string, unknown>

/** An account with two properties and two tenants: Awa (rent 150 000) and Koffi (no rent). */
async function landlord(): Promise<{ account: TestAccount; villa: Row; studio: Row; awa: Row; koffi: Row }> {
  const account = await createAccount({ fullName: 'Mariam Konaté' })
  const owned = { user_id: account.userId }
  const [villa, studio] = await insertRows('properties', [
    { ...owned, name: 'Villa Cocody', type: 'Villa', address: 'Cocody, Abidjan', units: 1 },
    { ...owned, name: 'Studio Plateau', type: 'Studio', address: 'Plateau, Abidjan', units: 1 },
  ])
  const [awa, koffi] = await insertRows('tenants', [
    { ...owned, name: 'Awa Traoré', property_id: villa.id, unit: 'A1', rent_amount: 150000 },
    { ...owned, name: 'Koffi Yao', property_id: studio.id, unit: 'B2', rent_amount: null },
  ])
  return { account, villa, studio, awa, koffi }
}

/** Goes to the contracts page and waits until its lists are loaded. */
async function showContracts(page: Page): Promise<void> {
  await waitForWorkingView(page)
  const menu = page.getByRole('button', { name: 'Menu' })
  if (await menu.isVisible()) await menu.click()
  await sidebar(page).getByRole('button', { name: 'Contrats' }).click()
  await waitForWorkingView(page, '📋 Contrats')
  await page.getByRole('status', { name: 'Chargement' }).waitFor({ state: 'hidden' })
}

type OpenPage = (options: { signedInAs: TestAccount; width?: number }) => Promise<Page>

/** Signs in and opens the contracts page. */
async function openContracts(openPage: OpenPage, account: TestAccount, width?: number): Promise<Page> {
  const page = await openPage({ signedInAs: account, width })
  await showContracts(page)
  return page
}

function cards(page: Page): Locator {
  return page.getByTestId('contract-card')
}

/** Card texts with the platform's narrow and no-break spaces made plain. */
async function cardTexts(page: Page): Promise<string[]> {
  return (await cards(page).allInnerTexts()).map((text) => text.replace(/[\u202f\u00a0]/g, ' ').replace(/\s*\n+\s*/g, ' | ').trim())
}

pageTest('a new contract takes its tenant’s property and rent, with a blank deposit', async ({ openPage, keepScreen }) => {
  const { account, villa, awa } = await landlord()
  const page = await openPage({ signedInAs: account })
  await showContracts(page)
  assert.equal(await cards(page).count(), 0)
  assert.equal(await page.getByText('Aucun', { exact: false }).count(), 0, 'an empty register shows no message')
  await keepScreen(page, 'contracts empty')

  await page.getByRole('button', { name: 'Nouveau contrat' }).click()
  const dialog = page.getByRole('dialog', { name: 'Nouveau contrat' })
  await dialog.waitFor()
  const rent = dialog.getByLabel('Loyer (FCFA)')
  await expectValue(dialog.getByLabel('Statut'), 'active')
  await dialog.getByLabel('Locataire').selectOption({ label: 'Awa Traoré' })
  await expectValue(rent, '150000')
  await dialog.getByLabel('Locataire').selectOption({ label: 'Koffi Yao' })
  await expectValue(rent, '', 'a tenant without rent empties the rent')
  await dialog.getByLabel('Locataire').selectOption({ label: 'Awa Traoré' })
  await expectValue(rent, '150000', 'choosing again overwrites the rent')
  await rent.fill('160000')
  // The end date is not compared with the start date.
  await dialog.getByLabel('Date de début').fill('2024-02-01')
  await dialog.getByLabel('Date de fin').fill('2024-01-31')
  await keepScreen(page, 'contracts dialog new')
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()

  const shown = await waitForToast(page, 'Succès')
  assert.equal(shown.description, 'Contrat ajouté avec succès.')
  await dialog.waitFor({ state: 'hidden' })
  await cards(page).first().waitFor()
  assert.deepEqual(await cardTexts(page), ['Awa Traoré | Villa Cocody | 01/02/2024 - 31/01/2024 | 160 000 F CFA / mois'])
  assert.equal(await cards(page).locator('[data-tone="green"]').count(), 1, 'an active contract has the green tile')

  const [stored] = await selectRows('contracts', { user_id: account.userId })
  assert.equal(stored.tenant_id, awa.id)
  assert.equal(stored.property_id, villa.id)
  assert.equal(Number(stored.rent_amount), 160000)
  assert.equal(stored.deposit, null)
  assert.equal(stored.status, 'active')
  assert.equal(stored.end_date, '2024-01-31')
  await keepScreen(page, 'contracts with data')
})

pageTest('an edited contract shows its tenant’s current rent and saves it', async ({ openPage, keepScreen }) => {
  const { account, studio, awa, koffi } = await landlord()
  const owned = { user_id: account.userId }
  const [awaContract] = await insertRows('contracts', [
    // Stored with an old rent and another property: the form takes the tenant's current ones.
    { ...owned, tenant_id: awa.id, property_id: studio.id, start_date: '2024-01-15', end_date: '2025-01-14', rent_amount: 100000, deposit: 200000 },
  ])
  await insertRows('contracts', [
    { ...owned, tenant_id: koffi.id, property_id: studio.id, start_date: '2023-06-01', end_date: '2024-05-31', rent_amount: 90000, status: 'expired' },
  ])
  const page = await openContracts(openPage, account)
  // Newest first.
  assert.deepEqual(await cardTexts(page), [
    'Koffi Yao | Studio Plateau | 01/06/2023 - 31/05/2024 | 90 000 F CFA / mois',
    'Awa Traoré | Studio Plateau | 15/01/2024 - 14/01/2025 | 100 000 F CFA / mois',
  ])
  assert.equal(await cards(page).first().locator('[data-tone="red"]').count(), 1, 'an expired contract has the red tile')

  // A tenant without rent leaves the rent empty, and it must be filled before saving.
  await cards(page).first().getByRole('button', { name: 'Modifier' }).click()
  let dialog = page.getByRole('dialog', { name: 'Modifier le contrat' })
  await expectValue(dialog.getByLabel('Loyer (FCFA)'), '')
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()
  assert.equal(await dialog.getByLabel('Loyer (FCFA)').evaluate((field: HTMLInputElement) => field.validity.valueMissing), true)
  assert.equal(await dialog.isVisible(), true)
  await dialog.getByRole('button', { name: 'Annuler' }).click()
  await dialog.waitFor({ state: 'hidden' })

  await cards(page).nth(1).getByRole('button', { name: 'Modifier' }).click()
  dialog = page.getByRole('dialog', { name: 'Modifier le contrat' })
  await expectValue(dialog.getByLabel('Locataire'), String(awa.id))
  await expectValue(dialog.getByLabel('Loyer (FCFA)'), '150000')
  await expectValue(dialog.getByLabel('Date de début'), '2024-01-15')
  await expectValue(dialog.getByLabel('Caution (FCFA)'), '200000')
  await dialog.getByLabel('Caution (FCFA)').fill('')
  await dialog.getByLabel('Statut').selectOption({ label: 'Résilié' })
  await keepScreen(page, 'contracts dialog edit')
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()
  assert.equal((await waitForToast(page, 'Succès')).description, 'Contrat mis à jour avec succès.')
  await dialog.waitFor({ state: 'hidden' })

  const [stored] = await selectRows('contracts', { id: awaContract.id })
  assert.equal(Number(stored.rent_amount), 150000)
  assert.equal(stored.property_id, awa.property_id)
  assert.equal(stored.deposit, null, 'a cleared deposit is stored as absent')
  assert.equal(stored.status, 'terminated')
  assert.equal(stored.user_id, account.userId)
  await page.getByText('Villa Cocody').waitFor()
  assert.equal(await cards(page).nth(1).locator('[data-tone="grey"]').count(), 1, 'a terminated contract has the grey tile')
})

pageTest('the search finds contracts by tenant or property name, in any case', async ({ openPage, keepScreen }) => {
  const { account, villa, studio, awa, koffi } = await landlord()
  const owned = { user_id: account.userId, start_date: '2024-01-01', end_date: '2024-12-31' }
  const stranger = await createAccount()
  const [hidden] = await insertRows('properties', [{ user_id: stranger.userId, name: 'Immeuble caché', address: 'Ailleurs', units: 2 }])
  // One at a time, so that each is newer than the one before.
  for (const row of [
    { ...owned, tenant_id: awa.id, property_id: villa.id, rent_amount: 150000 },
    { ...owned, tenant_id: koffi.id, property_id: studio.id, rent_amount: 90000 },
    // Its property belongs to another account: the card falls back to "Propriété inconnue".
    { ...owned, tenant_id: koffi.id, property_id: hidden.id, rent_amount: 75000 },
  ]) {
    await insertRows('contracts', [row])
  }
  const page = await openContracts(openPage, account, 800)
  assert.equal(await cards(page).count(), 3)
  await keepScreen(page, 'contracts narrow window')
  const search = page.getByPlaceholder('Rechercher un contrat...')

  const cases: [string, string[]][] = [
    ['KOFFI', ['Koffi Yao | Propriété inconnue', 'Koffi Yao | Studio Plateau']],
    ['cocody', ['Awa Traoré | Villa Cocody']],
    ['inconnue', []],
    ['150000', []],
    ['', ['Koffi Yao | Propriété inconnue', 'Koffi Yao | Studio Plateau', 'Awa Traoré | Villa Cocody']],
  ]
  for (const [text, expected] of cases) {
    await search.fill(text)
    await page.waitForFunction((count) => document.querySelectorAll('[data-testid="contract-card"]').length === count, expected.length)
    const shown = (await cardTexts(page)).map((card) => card.split(' | ').slice(0, 2).join(' | '))
    assert.deepEqual(shown, expected, `search "${text}"`)
  }
})

pageTest('a refused save keeps the dialog open with what was entered', async ({ openPage, keepScreen }) => {
  const { account } = await landlord()
  const [gone] = await insertRows('tenants', [
    { user_id: account.userId, name: 'Locataire parti', property_id: (await selectRows('properties', { user_id: account.userId }))[0].id, rent_amount: 50000 },
  ])
  const page = await openContracts(openPage, account)
  await page.getByRole('button', { name: 'Nouveau contrat' }).click()
  const dialog = page.getByRole('dialog', { name: 'Nouveau contrat' })
  await dialog.getByLabel('Locataire').selectOption({ label: 'Locataire parti' })
  await dialog.getByLabel('Date de début').fill('2024-03-01')
  await dialog.getByLabel('Date de fin').fill('2025-02-28')
  await dialog.getByLabel('Caution (FCFA)').fill('100000')
  // The tenant disappears before the save: the service refuses a contract for it.
  await deleteRows('tenants', { id: gone.id })
  const errors: string[] = []
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text())
  })
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()

  const shown = await waitForToast(page, 'Erreur')
  assert.equal(shown.description, 'Échec de la sauvegarde du contrat.')
  assert.equal(shown.variant, 'destructive')
  assert.equal(await dialog.isVisible(), true)
  await expectValue(dialog.getByLabel('Loyer (FCFA)'), '50000')
  await expectValue(dialog.getByLabel('Caution (FCFA)'), '100000')
  assert.ok(errors.length > 0, 'the refusal is written to the console')
  assert.equal((await selectRows('contracts', { user_id: account.userId })).length, 0)
  await keepScreen(page, 'contracts failed save')

  // The dialog still works: with a tenant that exists, the next "Sauvegarder" saves.
  await dialog.getByLabel('Locataire').selectOption({ label: 'Awa Traoré' })
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()
  assert.equal((await waitForToast(page, 'Succès')).description, 'Contrat ajouté avec succès.')
})
