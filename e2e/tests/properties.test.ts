import assert from 'node:assert/strict'
import type { Locator, Page } from 'playwright-core'
import { createAccount, type TestAccount } from '../harness/accounts'
import { pageTest } from '../harness/pageTest'
import { insertRows, selectRows } from '../harness/serviceRest'
import { expectValue, sidebar, textOf, waitForToast, waitForWorkingView } from '../harness/screens'

async function openProperties(openPage: (options: { signedInAs: TestAccount }) => Promise<Page>, account: TestAccount): Promise<Page> {
  const page = await openPage({ signedInAs: account })
  await waitForWorkingView(page)
  await sidebar(page).getByRole('button', { name: 'Propriétés' }).click()
  await waitForWorkingView(page, '🏠 Propriétés')
  await page.getByRole('status', { name: 'Chargement' }).waitFor({ state: 'detached' })
  return page
}

function cards(page: Page): Locator {
  return page.getByTestId('property-card')
}

function card(page: Page, name: string): Locator {
  return cards(page).filter({ has: page.getByRole('heading', { name, exact: true }) })
}

async function shownNames(page: Page): Promise<string[]> {
  return cards(page).locator('h3').allTextContents()
}

function dialog(page: Page): Locator {
  return page.getByRole('dialog')
}

async function fillProperty(page: Page, fields: { name: string; type: string; address: string; units: string }): Promise<void> {
  const form = dialog(page)
  await form.getByLabel('Nom de la propriété').fill(fields.name)
  await form.getByLabel('Type').selectOption({ label: fields.type })
  await form.getByLabel('Adresse').fill(fields.address)
  await form.getByLabel("Nombre d'unités").fill(fields.units)
}

pageTest('properties: add (3.7 units saved as 3, the Hôtel type), search and filter', async ({ openPage, keepScreen }) => {
  const account = await createAccount({ fullName: 'Aminata Diallo' })
  const page = await openProperties(openPage, account)

  await page.getByRole('heading', { name: 'Aucune propriété trouvée' }).waitFor()
  await page.getByText('Commencez par ajouter votre première propriété.').waitFor()
  await keepScreen(page, 'properties empty')

  await page.getByRole('button', { name: 'Ajouter une propriété' }).first().click()
  assert.equal(await textOf(dialog(page).getByRole('heading')), 'Ajouter une propriété')
  await dialog(page).getByText('Remplissez les détails de votre propriété.').waitFor()
  assert.deepEqual(await dialog(page).getByLabel('Type').locator('option').allTextContents(), [
    'Appartement',
    'Villa',
    'Studio',
    'Maison',
    'Commercial',
    'Hôtel',
  ])
  await expectValue(dialog(page).getByLabel('Type'), 'Appartement')
  await expectValue(dialog(page).getByLabel("Nombre d'unités"), '1')
  await keepScreen(page, 'property dialog add')

  await fillProperty(page, { name: 'Villa Les Palmiers', type: 'Villa', address: 'Rue des Jardins, Cocody', units: '3.7' })
  await dialog(page).getByRole('button', { name: 'Sauvegarder' }).click()
  const added = await waitForToast(page, 'Succès')
  assert.equal(added.description, 'Propriété ajoutée avec succès.')
  await dialog(page).waitFor({ state: 'detached' })
  await card(page, 'Villa Les Palmiers').waitFor()

  await page.getByRole('button', { name: 'Ajouter une propriété' }).first().click()
  await fillProperty(page, { name: 'Hôtel du Lac', type: 'Hôtel', address: 'Boulevard du Lac, Yamoussoukro', units: '12' })
  await dialog(page).getByRole('button', { name: 'Sauvegarder' }).click()
  await dialog(page).waitFor({ state: 'detached' })
  await card(page, 'Hôtel du Lac').waitFor()

  const rows = await selectRows('properties', { user_id: account.userId })
  const byName = new Map(rows.map((row) => [row.name, row]))
  assert.deepEqual(
    ['type', 'address', 'units'].map((column) => byName.get('Villa Les Palmiers')?.[column]),
    ['Villa', 'Rue des Jardins, Cocody', 3],
  )
  assert.equal(byName.get('Hôtel du Lac')?.type, 'Hotel')

  // Newest first; the card shows the address, the type and the unit count.
  assert.deepEqual(await shownNames(page), ['Hôtel du Lac', 'Villa Les Palmiers'])
  const villa = card(page, 'Villa Les Palmiers')
  await villa.getByText('Rue des Jardins, Cocody').waitFor()
  await villa.getByText('3 unité(s)').waitFor()
  await keepScreen(page, 'properties with data')

  const search = page.getByPlaceholder('Rechercher une propriété...')
  await search.fill('COCODY')
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="property-card"]').length === 1)
  assert.deepEqual(await shownNames(page), ['Villa Les Palmiers'])
  await search.fill('villa')
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="property-card"]').length === 1)
  await search.fill('')

  const filter = page.getByLabel('Type de propriété')
  assert.deepEqual(await filter.locator('option').allTextContents(), [
    'Tous les types',
    'Villa',
    'Appartement',
    'Studio',
    'Maison',
    'Commercial',
    'Hôtel',
  ])
  await filter.selectOption('Villa')
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="property-card"]').length === 1)
  assert.deepEqual(await shownNames(page), ['Villa Les Palmiers'])
  await filter.selectOption({ label: 'Hôtel' })
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="property-card"]').length === 1)
  assert.deepEqual(await shownNames(page), ['Hôtel du Lac'])

  // A filter that hides everything shows the empty block.
  await filter.selectOption('Studio')
  await page.getByRole('heading', { name: 'Aucune propriété trouvée' }).waitFor()
  assert.equal(await cards(page).count(), 0)

  await filter.selectOption('all')
  await card(page, 'Villa Les Palmiers').getByRole('button', { name: 'Voir' }).click()
  const soon = await waitForToast(page, '🚧 Bientôt disponible !')
  assert.equal(soon.description, '')

  await page.setViewportSize({ width: 800, height: 800 })
  await keepScreen(page, 'properties narrow 800')
})

pageTest('properties: an edit keeps an unknown stored type and writes by id', async ({ openPage, keepScreen }) => {
  const account = await createAccount()
  // No type stored: none of the offered types.
  const [untyped] = await insertRows('properties', [
    { user_id: account.userId, name: 'Immeuble Sans Type', address: 'Adjamé', units: 8, type: null },
  ])
  await insertRows('properties', [{ user_id: account.userId, name: 'Villa Rose', address: 'Bingerville', units: 1, type: 'Villa' }])
  const page = await openProperties(openPage, account)

  const filter = page.getByLabel('Type de propriété')
  await filter.selectOption('Appartement')
  await page.getByRole('heading', { name: 'Aucune propriété trouvée' }).waitFor()
  await filter.selectOption('Villa')
  await card(page, 'Villa Rose').waitFor()
  assert.deepEqual(await shownNames(page), ['Villa Rose'])
  await filter.selectOption('all')

  await card(page, 'Immeuble Sans Type').getByRole('button', { name: 'Modifier' }).click()
  assert.equal(await textOf(dialog(page).getByRole('heading')), 'Modifier la propriété')
  await expectValue(dialog(page).getByLabel('Nom de la propriété'), 'Immeuble Sans Type')
  await expectValue(dialog(page).getByLabel('Type'), 'Appartement', 'the first type is shown')
  await expectValue(dialog(page).getByLabel("Nombre d'unités"), '8')
  await keepScreen(page, 'property dialog edit')
  await dialog(page).getByLabel('Nom de la propriété').fill('Immeuble Horizon')
  await dialog(page).getByRole('button', { name: 'Sauvegarder' }).click()
  const updated = await waitForToast(page, 'Succès')
  assert.equal(updated.description, 'Propriété mise à jour avec succès.')
  await card(page, 'Immeuble Horizon').waitFor()

  const [row] = await selectRows('properties', { id: untyped.id })
  assert.equal(row.name, 'Immeuble Horizon')
  assert.equal(row.type, null, 'the stored type is kept')
  assert.equal(row.user_id, account.userId)
  assert.equal((await selectRows('properties', { user_id: account.userId })).length, 2, 'an edit adds no row')

  // Closing the dialog without saving writes nothing.
  await card(page, 'Villa Rose').getByRole('button', { name: 'Modifier' }).click()
  await dialog(page).getByLabel('Nom de la propriété').fill('Ne pas garder')
  await dialog(page).getByRole('button', { name: 'Annuler' }).click()
  await dialog(page).waitFor({ state: 'detached' })
  await card(page, 'Villa Rose').getByRole('button', { name: 'Modifier' }).click()
  await expectValue(dialog(page).getByLabel('Nom de la propriété'), 'Villa Rose')
  await page.keyboard.press('Escape')
  await dialog(page).waitFor({ state: 'detached' })
  assert.equal((await selectRows('properties', { name: 'Ne pas garder' })).length, 0)
})

pageTest('properties: delete at once; a property that still has tenants is refused and stays', async ({ openPage }) => {
  const account = await createAccount()
  const [occupied, free] = await insertRows('properties', [
    { user_id: account.userId, name: 'Résidence Occupée', address: 'Marcory', units: 4, type: 'Appartement' },
    { user_id: account.userId, name: 'Studio Libre', address: 'Treichville', units: 1, type: 'Studio' },
  ])
  await insertRows('tenants', [{ user_id: account.userId, name: 'Koffi Yao', property_id: occupied.id }])
  const page = await openProperties(openPage, account)
  const prompts: string[] = []
  page.on('dialog', (prompt) => {
    prompts.push(prompt.message())
    void prompt.dismiss()
  })

  await card(page, 'Studio Libre').getByRole('button', { name: 'Supprimer' }).click()
  const deleted = await waitForToast(page, 'Succès')
  assert.equal(deleted.description, 'Propriété supprimée.')
  await card(page, 'Studio Libre').waitFor({ state: 'detached' })
  assert.deepEqual(await selectRows('properties', { id: free.id }), [])

  await card(page, 'Résidence Occupée').getByRole('button', { name: 'Supprimer' }).click()
  const refused = await waitForToast(page, 'Erreur')
  assert.equal(refused.description, 'Impossible de supprimer la propriété.')
  assert.equal(refused.variant, 'destructive')
  assert.deepEqual(await shownNames(page), ['Résidence Occupée'])
  assert.equal((await selectRows('properties', { id: occupied.id })).length, 1)
  assert.deepEqual(prompts, [], 'no confirmation is asked')
})
