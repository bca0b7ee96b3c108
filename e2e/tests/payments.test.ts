import assert from 'node:assert/strict'
import type { Locator, Page } from 'playwright-core'
import { createAccount, type TestAccount } from '../harness/accounts'
import { pageTest } from '../harness/pageTest'
import { deleteRows, insertRows, selectRows } from '../harness/serviceRest'
import { expectValue, sidebar, waitForToast, waitForWorkingView } from '../harness/screens'

type Row = Record<string, unknown>
type OpenPage = (options: { signedInAs: TestAccount; width?: number }) => Promise<Page>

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

/** Signs in, goes to the payments page and waits until its lists are loaded. */
async function openPayments(openPage: OpenPage, account: TestAccount, width?: number): Promise<Page> {
  const page = await openPage({ signedInAs: account, width })
  await waitForWorkingView(page)
  const menu = page.getByRole('button', { name: 'Menu' })
  if (await menu.isVisible()) await menu.click()
  await sidebar(page).getByRole('button', { name: 'Paiements' }).click()
  await waitForWorkingView(page, '💰 Paiements')
  await page.getByRole('status', { name: 'Chargement' }).waitFor({ state: 'hidden' })
  return page
}

function rows(page: Page): Locator {
  return page.getByTestId('payment-row')
}

/** Row texts with the platform's narrow and no-break spaces made plain. */
async function rowTexts(page: Page): Promise<string[]> {
  return (await rows(page).allInnerTexts()).map((text) => text.replace(/[\u202f\u00a0]/g, ' ').replace(/\s*\n+\s*/g, ' | ').trim())
}

async function expectRowCount(page: Page, count: number): Promise<void> {
  await page.waitForFunction((wanted) => document.querySelectorAll('[data-testid="payment-row"]').length === wanted, count)
}

pageTest('a paid status asks for the details, which are still saved once hidden again', async ({ openPage, keepScreen }) => {
  const { account, villa, awa } = await landlord()
  const page = await openPayments(openPage, account)
  assert.equal(await rows(page).count(), 0)
  await keepScreen(page, 'payments empty')

  await page.getByRole('button', { name: 'Enregistrer un paiement' }).click()
  const dialog = page.getByRole('dialog', { name: 'Enregistrer un paiement' })
  await dialog.waitFor()
  const details = ['Date de paiement', 'Méthode', 'Référence']
  const detailsShown = async () => Promise.all(details.map((label) => dialog.getByLabel(label).isVisible()))
  await expectValue(dialog.getByLabel('Statut'), 'pending')
  assert.deepEqual(await detailsShown(), [false, false, false])

  await dialog.getByLabel('Locataire').selectOption({ label: 'Koffi Yao' })
  await expectValue(dialog.getByLabel('Montant (FCFA)'), '', 'a tenant without rent empties the amount')
  await dialog.getByLabel('Locataire').selectOption({ label: 'Awa Traoré' })
  await expectValue(dialog.getByLabel('Montant (FCFA)'), '150000')
  await dialog.getByLabel("Date d'échéance").fill('2024-03-05')

  await dialog.getByLabel('Statut').selectOption({ label: 'Payé' })
  assert.deepEqual(await detailsShown(), [true, true, true])
  assert.equal(await dialog.getByLabel('Méthode').getAttribute('placeholder'), 'Ex: Mobile Money')
  // A date typed then cleared is a blank optional date.
  await dialog.getByLabel('Date de paiement').fill('2024-03-04')
  await dialog.getByLabel('Date de paiement').fill('')
  await dialog.getByLabel('Méthode').fill('Mobile Money')
  await keepScreen(page, 'payments dialog paid')
  await dialog.getByLabel('Statut').selectOption({ label: 'Payé en retard' })
  assert.deepEqual(await detailsShown(), [true, true, true])
  await dialog.getByLabel('Statut').selectOption({ label: 'En attente' })
  assert.deepEqual(await detailsShown(), [false, false, false])
  await keepScreen(page, 'payments dialog new')
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()

  assert.equal((await waitForToast(page, 'Succès')).description, 'Paiement ajouté avec succès.')
  await dialog.waitFor({ state: 'hidden' })
  await expectRowCount(page, 1)
  assert.deepEqual(await rowTexts(page), ['Awa Traoré | Villa Cocody | 150 000 F CFA | Échéance: 05/03/2024 | Modifier'])

  const [stored] = await selectRows('payments', { user_id: account.userId })
  assert.equal(stored.tenant_id, awa.id)
  assert.equal(stored.property_id, villa.id)
  assert.equal(Number(stored.amount), 150000)
  assert.equal(stored.due_date, '2024-03-05')
  assert.equal(stored.status, 'pending')
  assert.equal(stored.method, 'Mobile Money', 'the hidden method is saved')
  assert.equal(stored.paid_date, null)
})

pageTest('the status filter keeps its status only, and the search looks at the two names', async ({ openPage, keepScreen }) => {
  const { account, villa, studio, awa, koffi } = await landlord()
  const stranger = await createAccount()
  const [strangerHome] = await insertRows('properties', [{ user_id: stranger.userId, name: 'Immeuble voisin', address: 'Ailleurs', units: 1 }])
  const [hiddenTenant] = await insertRows('tenants', [{ user_id: stranger.userId, name: 'Locataire voisin', property_id: strangerHome.id }])
  const owned = { user_id: account.userId }
  // Rows of different shapes: one insert each.
  for (const row of [
    { ...owned, tenant_id: awa.id, property_id: villa.id, amount: 150000, due_date: '2024-04-05', status: 'paid', paid_date: '2024-04-03', method: 'Wave', reference: 'REF-77' },
    { ...owned, tenant_id: awa.id, property_id: villa.id, amount: 150000, due_date: '2024-03-05', status: 'paid_late', paid_date: '2024-03-20' },
    { ...owned, tenant_id: koffi.id, property_id: studio.id, amount: 90000, due_date: '2024-05-05', status: 'pending' },
    // Its tenant is another account's: the row falls back to "Locataire inconnu".
    { ...owned, tenant_id: hiddenTenant.id, property_id: studio.id, amount: 70000, due_date: '2024-02-05', status: 'overdue' },
    // Its property is another account's: the row falls back to "Propriété inconnue".
    { ...owned, tenant_id: koffi.id, property_id: strangerHome.id, amount: 60000, due_date: '2024-01-05', status: 'pending' },
  ]) {
    await insertRows('payments', [row])
  }
  const page = await openPayments(openPage, account)
  await expectRowCount(page, 5)
  // Latest due date first.
  assert.deepEqual(await rowTexts(page), [
    'Koffi Yao | Studio Plateau | 90 000 F CFA | Échéance: 05/05/2024 | Modifier',
    'Awa Traoré | Villa Cocody | 150 000 F CFA | Échéance: 05/04/2024 | Modifier',
    'Awa Traoré | Villa Cocody | 150 000 F CFA | Échéance: 05/03/2024 | Modifier',
    'Locataire inconnu | Studio Plateau | 70 000 F CFA | Échéance: 05/02/2024 | Modifier',
    'Koffi Yao | Propriété inconnue | 60 000 F CFA | Échéance: 05/01/2024 | Modifier',
  ])
  assert.deepEqual(
    await rows(page).evaluateAll((elements) => elements.map((row) => row.querySelector('[data-tone]')?.getAttribute('data-tone'))),
    ['blue', 'green', 'yellow', 'red', 'blue'],
  )
  await keepScreen(page, 'payments with data')

  const filter = page.getByLabel('Filtrer par statut')
  assert.deepEqual(await filter.locator('option').allInnerTexts(), ['Tous les statuts', 'Payé', 'En attente', 'En retard', 'Payé en retard'])
  const search = page.getByPlaceholder('Rechercher un paiement...')
  const cases: [string, string, string[]][] = [
    ['paid', '', ['05/04/2024']],
    ['paid_late', '', ['05/03/2024']],
    ['overdue', '', ['05/02/2024']],
    ['all', 'STUDIO', ['05/05/2024', '05/02/2024']],
    ['all', 'cocody', ['05/04/2024', '05/03/2024']],
    ['all', 'koffi', ['05/05/2024', '05/01/2024']],
    ['pending', 'awa', []],
    ['all', 'inconnu', []],
    ['all', 'wave', []],
    ['all', 'REF-77', []],
    ['all', '150000', []],
  ]
  for (const [status, text, dueDates] of cases) {
    await filter.selectOption(status)
    await search.fill(text)
    await expectRowCount(page, dueDates.length)
    const shown = (await rowTexts(page)).map((row) => row.match(/Échéance: (\S+)/)?.[1])
    assert.deepEqual(shown, dueDates, `filter "${status}", search "${text}"`)
  }
})

pageTest('an edited payment shows its tenant’s current rent and saves it', async ({ openPage, keepScreen }) => {
  const { account, studio, awa } = await landlord()
  const [payment] = await insertRows('payments', [
    { user_id: account.userId, tenant_id: awa.id, property_id: studio.id, amount: 100000, due_date: '2024-01-05', status: 'paid', paid_date: '2024-01-04', method: 'Espèces', reference: 'R-1' },
  ])
  const page = await openPayments(openPage, account, 800)
  await expectRowCount(page, 1)
  await keepScreen(page, 'payments narrow window')
  await rows(page).getByRole('button', { name: 'Modifier' }).click()
  const dialog = page.getByRole('dialog', { name: 'Modifier le paiement' })
  await expectValue(dialog.getByLabel('Montant (FCFA)'), '150000')
  await expectValue(dialog.getByLabel('Date de paiement'), '2024-01-04')
  await expectValue(dialog.getByLabel('Référence'), 'R-1')
  await keepScreen(page, 'payments dialog edit narrow')
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()
  assert.equal((await waitForToast(page, 'Succès')).description, 'Paiement mis à jour avec succès.')
  await dialog.waitFor({ state: 'hidden' })

  const [stored] = await selectRows('payments', { id: payment.id })
  assert.equal(Number(stored.amount), 150000)
  assert.equal(stored.property_id, awa.property_id)
  assert.equal(stored.paid_date, '2024-01-04')
  assert.equal(stored.method, 'Espèces')
  assert.equal(stored.user_id, account.userId)
})

pageTest('a refused save keeps the payment dialog open, and the next try saves', async ({ openPage, keepScreen }) => {
  const { account, villa } = await landlord()
  const [gone] = await insertRows('tenants', [{ user_id: account.userId, name: 'Locataire parti', property_id: villa.id, rent_amount: 50000 }])
  const page = await openPayments(openPage, account)
  await page.getByRole('button', { name: 'Enregistrer un paiement' }).click()
  const dialog = page.getByRole('dialog', { name: 'Enregistrer un paiement' })
  await dialog.getByLabel('Locataire').selectOption({ label: 'Locataire parti' })
  await dialog.getByLabel("Date d'échéance").fill('2024-06-05')
  await dialog.getByLabel('Statut').selectOption({ label: 'Payé' })
  await dialog.getByLabel('Référence').fill('TX-9')
  // The tenant disappears before the save: the service refuses a payment for it.
  await deleteRows('tenants', { id: gone.id })
  const errors: string[] = []
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text())
  })
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()

  const shown = await waitForToast(page, 'Erreur')
  assert.equal(shown.description, 'Échec de la sauvegarde du paiement.')
  assert.equal(shown.variant, 'destructive')
  assert.equal(await dialog.isVisible(), true)
  await expectValue(dialog.getByLabel('Montant (FCFA)'), '50000')
  await expectValue(dialog.getByLabel('Référence'), 'TX-9')
  assert.ok(errors.length > 0, 'the refusal is written to the console')
  await keepScreen(page, 'payments failed save')

  await dialog.getByLabel('Locataire').selectOption({ label: 'Awa Traoré' })
  await dialog.getByRole('button', { name: 'Sauvegarder' }).click()
  assert.equal((await waitForToast(page, 'Succès')).description, 'Paiement ajouté avec succès.')
  const stored = await selectRows('payments', { user_id: account.userId })
  assert.equal(stored.length, 1)
  assert.equal(stored[0].reference, 'TX-9')
})

pageTest('a long register draws its rows as the user scrolls, and the search looks at all of them', async ({ openPage }) => {
  const { account, villa, awa, koffi } = await landlord()
  const dueDate = (index: number) => `20${String(10 + Math.floor(index / 12)).padStart(2, '0')}-${String((index % 12) + 1).padStart(2, '0')}-05`
  await insertRows(
    'payments',
    Array.from({ length: 250 }, (_, index) => ({
      user_id: account.userId,
      // Only the oldest instalment is Koffi's: the search must reach the end of the list.
      tenant_id: index === 0 ? koffi.id : awa.id,
      property_id: villa.id,
      amount: 1000 + index,
      due_date: dueDate(index),
      status: 'pending',
    })),
  )
  const page = await openPayments(openPage, account)
  await expectRowCount(page, 100)
  await rows(page).last().scrollIntoViewIfNeeded()
  await expectRowCount(page, 200)
  await rows(page).last().scrollIntoViewIfNeeded()
  await expectRowCount(page, 250)
  assert.match((await rowTexts(page)).at(-1) ?? '', /Koffi Yao .* Échéance: 05\/01\/2010/)

  await page.getByPlaceholder('Rechercher un paiement...').fill('koffi')
  await expectRowCount(page, 1)
})
