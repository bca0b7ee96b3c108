import assert from 'node:assert/strict'
import type { Locator, Page } from 'playwright-core'
import { createAccount, type TestAccount } from '../harness/accounts'
import { pageTest } from '../harness/pageTest'
import { deleteRows, insertRows, selectRows } from '../harness/serviceRest'
import { expectValue, sidebar, textOf, waitForToast, waitForWorkingView } from '../harness/screens'

async function openTenants(openPage: (options: { signedInAs: TestAccount }) => Promise<Page>, account: TestAccount): Promise<Page> {
  const page = await openPage({ signedInAs: account })
  await waitForWorkingView(page)
  await sidebar(page).getByRole('button', { name: 'Locataires' }).click()
  await waitForWorkingView(page, '👥 Locataires')
  await page.getByRole('status', { name: 'Chargement' }).waitFor({ state: 'detached' })
  return page
}

function cards(page: Page): Locator {
  return page.getByTestId('tenant-card')
}

function card(page: Page, name: string): Locator {
  return cards(page).filter({ has: page.getByRole('heading', { name, exact: true }) })
}

async function shownNames(page: Page): Promise<string[]> {
  return cards(page).locator('h3').allTextContents()
}

async function expectShown(page: Page, names: string[]): Promise<void> {
  await page.waitForFunction(
    (count) => document.querySelectorAll('[data-testid="tenant-card"]').length === count,
    names.length,
  )
  assert.deepEqual(await shownNames(page), names)
}

function dialog(page: Page): Locator {
  return page.getByRole('dialog')
}

/** The money text as the browser's own Intl writes it, spaces included. */
function moneyIn(page: Page, amount: number): Promise<string> {
  return page.evaluate(
    (value) => new Intl.NumberFormat('fr-FR', { style: 'currency', currency: 'XOF', maximumFractionDigits: 0 }).format(value),
    amount,
  )
}

pageTest('tenants: a tenant saved with blank rent and dates, another in full, then searched', async ({ openPage, keepScreen }) => {
  const account = await createAccount({ fullName: 'Mariam Touré' })
  await insertRows('properties', [
    { user_id: account.userId, name: 'Résidence Ivoire', address: 'Plateau', units: 6, type: 'Appartement' },
    { user_id: account.userId, name: 'Villa Bassam', address: 'Grand-Bassam', units: 1, type: 'Villa' },
  ])
  const page = await openTenants(openPage, account)

  await page.getByRole('heading', { name: 'Aucun locataire trouvé' }).waitFor()
  await page.getByText('Commencez par ajouter votre premier locataire.').waitFor()
  await keepScreen(page, 'tenants empty')

  await page.getByRole('button', { name: 'Ajouter un locataire' }).first().click()
  const form = dialog(page)
  assert.equal(await textOf(form.getByRole('heading')), 'Ajouter un locataire')
  const propertyChoice = form.getByLabel('Propriété')
  assert.deepEqual(await propertyChoice.locator('option').allTextContents(), [
    'Sélectionner une propriété',
    'Résidence Ivoire',
    'Villa Bassam',
  ])
  await keepScreen(page, 'tenant dialog add')

  // The property is required: nothing is sent without it.
  await form.getByLabel('Nom').fill('Koffi Yao')
  await form.getByRole('button', { name: 'Sauvegarder' }).click()
  assert.equal(await propertyChoice.evaluate((select: HTMLSelectElement) => select.validity.valueMissing), true)
  assert.equal((await selectRows('tenants', { user_id: account.userId })).length, 0)

  await propertyChoice.selectOption({ label: 'Résidence Ivoire' })
  await form.getByRole('button', { name: 'Sauvegarder' }).click()
  const added = await waitForToast(page, 'Succès')
  assert.equal(added.description, 'Locataire ajouté avec succès.')
  await dialog(page).waitFor({ state: 'detached' })

  const [blank] = await selectRows('tenants', { user_id: account.userId })
  assert.deepEqual(
    ['name', 'rent_amount', 'lease_start_date', 'lease_end_date', 'status', 'unit'].map((column) => blank[column]),
    ['Koffi Yao', null, null, null, 'active', ''],
  )
  const koffi = card(page, 'Koffi Yao')
  assert.equal(await textOf(koffi.getByTestId('tenant-rent')), `Loyer: ${await moneyIn(page, 0)}`)
  assert.equal(await textOf(koffi.getByTestId('tenant-property')), 'Résidence Ivoire -')

  await page.getByRole('button', { name: 'Ajouter un locataire' }).first().click()
  await form.getByLabel('Nom').fill('Awa Koné')
  await form.getByLabel('Email').fill('awa.kone@exemple.ci')
  await form.getByLabel('Téléphone').fill('+225 07 07 07 07')
  await form.getByLabel('Propriété').selectOption({ label: 'Villa Bassam' })
  await form.getByLabel('Unité').fill('Villa entière')
  await form.getByLabel('Loyer (FCFA)').fill('150000')
  await form.getByLabel('Début du bail').fill('2024-01-15')
  await form.getByLabel('Fin du bail').fill('2025-01-14')
  await form.getByRole('button', { name: 'Sauvegarder' }).click()
  await dialog(page).waitFor({ state: 'detached' })
  await expectShown(page, ['Awa Koné', 'Koffi Yao'])

  const [full] = await selectRows('tenants', { name: 'Awa Koné' })
  assert.deepEqual(
    ['rent_amount', 'lease_start_date', 'lease_end_date', 'email', 'user_id'].map((column) => full[column]),
    [150000, '2024-01-15', '2025-01-14', 'awa.kone@exemple.ci', account.userId],
  )
  const awa = card(page, 'Awa Koné')
  assert.equal(await textOf(awa.getByTestId('tenant-rent')), `Loyer: ${await moneyIn(page, 150000)}`)
  await awa.getByText('awa.kone@exemple.ci').waitFor()
  await awa.getByText('+225 07 07 07 07').waitFor()
  assert.equal(await textOf(awa.getByTestId('tenant-property')), 'Villa Bassam - Villa entière')
  await keepScreen(page, 'tenants with data')

  // Name, e-mail and property name are searched, in any case; phone, unit and rent are not.
  const search = page.getByPlaceholder('Rechercher un locataire...')
  await search.fill('KOFFI')
  await expectShown(page, ['Koffi Yao'])
  await search.fill('exemple.ci')
  await expectShown(page, ['Awa Koné'])
  await search.fill('ivoire')
  await expectShown(page, ['Koffi Yao'])
  await search.fill('07 07')
  await page.getByRole('heading', { name: 'Aucun locataire trouvé' }).waitFor()
  await expectShown(page, [])
  await search.fill('')
  await expectShown(page, ['Awa Koné', 'Koffi Yao'])

  await page.setViewportSize({ width: 800, height: 800 })
  await keepScreen(page, 'tenants narrow 800')
})

pageTest('tenants: an edit opens filled, blanks the rent and is written by id', async ({ openPage, keepScreen }) => {
  const account = await createAccount()
  const [residence] = await insertRows('properties', [
    { user_id: account.userId, name: 'Résidence Ivoire', address: 'Plateau', units: 6, type: 'Appartement' },
  ])
  const [tenant] = await insertRows('tenants', [
    {
      user_id: account.userId,
      name: 'Ines Bamba',
      email: 'ines@exemple.ci',
      property_id: residence.id,
      unit: 'B4',
      rent_amount: 85000,
      lease_start_date: '2024-03-01',
      lease_end_date: '2025-02-28',
    },
  ])
  const page = await openTenants(openPage, account)

  await card(page, 'Ines Bamba').getByRole('button', { name: 'Modifier' }).click()
  const form = dialog(page)
  assert.equal(await textOf(form.getByRole('heading')), 'Modifier le locataire')
  assert.deepEqual(
    await Promise.all(['Nom', 'Email', 'Propriété', 'Unité', 'Loyer (FCFA)', 'Début du bail', 'Fin du bail'].map((label) => form.getByLabel(label).inputValue())),
    ['Ines Bamba', 'ines@exemple.ci', residence.id, 'B4', '85000', '2024-03-01', '2025-02-28'],
  )
  await keepScreen(page, 'tenant dialog edit')
  await form.getByLabel('Loyer (FCFA)').fill('')
  await form.getByLabel('Unité').fill('B5')
  await form.getByRole('button', { name: 'Sauvegarder' }).click()
  const updated = await waitForToast(page, 'Succès')
  assert.equal(updated.description, 'Locataire mis à jour avec succès.')
  await dialog(page).waitFor({ state: 'detached' })

  const rows = await selectRows('tenants', { user_id: account.userId })
  assert.equal(rows.length, 1, 'an edit adds no row')
  assert.deepEqual(
    ['id', 'unit', 'rent_amount', 'lease_start_date', 'property_id'].map((column) => rows[0][column]),
    [tenant.id, 'B5', null, '2024-03-01', residence.id],
  )
  assert.equal(await textOf(card(page, 'Ines Bamba').getByTestId('tenant-property')), 'Résidence Ivoire - B5')
  // No delete is offered for tenants.
  assert.equal(await card(page, 'Ines Bamba').getByRole('button', { name: 'Supprimer' }).count(), 0)
})

pageTest('tenants: a save the service refuses keeps the dialog open with the values', async ({ openPage }) => {
  const account = await createAccount()
  const [doomed] = await insertRows('properties', [
    { user_id: account.userId, name: 'Immeuble Vendu', address: 'Yopougon', units: 2, type: 'Appartement' },
  ])
  const page = await openTenants(openPage, account)
  await page.getByRole('button', { name: 'Ajouter un locataire' }).first().click()
  const form = dialog(page)
  await form.getByLabel('Nom').fill('Yao Kouassi')
  await form.getByLabel('Propriété').selectOption({ label: 'Immeuble Vendu' })
  await form.getByLabel('Loyer (FCFA)').fill('60000')

  // The property goes away meanwhile: a tenant pointing to it can no longer be written.
  await deleteRows('properties', { id: doomed.id })
  await form.getByRole('button', { name: 'Sauvegarder' }).click()
  const failed = await waitForToast(page, 'Erreur')
  assert.equal(failed.description, 'Échec de la sauvegarde du locataire.')
  assert.equal(failed.variant, 'destructive')
  await expectValue(form.getByLabel('Nom'), 'Yao Kouassi')
  await expectValue(form.getByLabel('Loyer (FCFA)'), '60000')
  assert.equal((await selectRows('tenants', { name: 'Yao Kouassi' })).length, 0)
})

pageTest('tenants: a tenant whose property is not visible shows no property line', async ({ openPage }) => {
  const account = await createAccount()
  const stranger = await createAccount()
  const [foreign] = await insertRows('properties', [
    { user_id: stranger.userId, name: 'Propriété Étrangère', address: 'Abobo', units: 1, type: 'Studio' },
  ])
  await insertRows('tenants', [{ user_id: account.userId, name: 'Salif Keita', property_id: foreign.id, unit: 'C1' }])
  const page = await openTenants(openPage, account)
  const salif = card(page, 'Salif Keita')
  await salif.waitFor()
  assert.equal(await salif.getByTestId('tenant-property').count(), 0)
  await page.getByPlaceholder('Rechercher un locataire...').fill('étrangère')
  await page.getByRole('heading', { name: 'Aucun locataire trouvé' }).waitFor()
})
