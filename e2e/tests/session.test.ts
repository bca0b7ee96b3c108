import assert from 'node:assert/strict'
import { createAccount, uniqueEmail } from '../harness/accounts'
import { pageTest } from '../harness/pageTest'
import { SERVICE_URL, runSettings } from '../harness/settings'
import { expectValue, headerTitle, signInThroughForm, waitForSignIn, waitForToast, waitForWorkingView } from '../harness/screens'

pageTest('a new account lands on the dashboard and stays signed in across a reload', async ({ openPage, keepScreen }) => {
  const page = await openPage()
  await waitForSignIn(page)
  assert.equal(await page.title(), 'Domivel - Gestion digitale des loyers')
  assert.match(
    (await page.locator('meta[name="description"]').getAttribute('content')) ?? '',
    /^Plateforme SaaS pour la gestion digitale des loyers/,
  )
  await keepScreen(page, 'landing sign-in')

  await page.getByRole('button', { name: "Pas encore de compte ? S'inscrire" }).click()
  await page.getByText('Créer un compte', { exact: true }).waitFor()
  const email = uniqueEmail('inscription')
  await page.getByLabel('Nom complet').fill('Awa Traoré')
  await page.getByLabel('Email', { exact: true }).fill(email)
  await page.getByLabel('Mot de passe', { exact: true }).fill('secret1')
  await page.getByRole('button', { name: 'Créer mon compte' }).click()

  await waitForWorkingView(page)
  const welcome = await waitForToast(page, 'Bienvenue ! 🎉')
  assert.equal(welcome.description, 'Votre compte a été créé avec succès.')
  await page.getByRole('button', { name: 'Awa Traoré (Owner)' }).waitFor()
  await keepScreen(page, 'working view wide')

  await page.reload()
  await waitForWorkingView(page)
  assert.equal(await page.getByRole('button', { name: 'Se connecter', exact: true }).count(), 0)
})

pageTest('a wrong password is refused with the service message; the right one signs in', async ({ openPage }) => {
  const account = await createAccount({ fullName: 'Koffi Mensah' })
  // What the service says about a wrong password, as the page should show it.
  const refusal = await fetch(`${SERVICE_URL}/auth/v1/token?grant_type=password`, {
    method: 'POST',
    headers: { apikey: runSettings().anonKey, 'Content-Type': 'application/json' },
    body: JSON.stringify({ email: account.email, password: 'pas-le-bon' }),
  })
  const serviceMessage = ((await refusal.json()) as { msg?: string; message?: string; error_description?: string })
  const expected = serviceMessage.msg ?? serviceMessage.message ?? serviceMessage.error_description
  assert.ok(expected, 'the service gave no message for a wrong password')

  const page = await openPage()
  await waitForSignIn(page)
  await signInThroughForm(page, account.email, 'pas-le-bon')
  const failure = await waitForToast(page, 'Échec de la connexion')
  assert.deepEqual(failure, { title: 'Échec de la connexion', description: expected, variant: 'destructive' })
  // The form keeps what was typed so the user can correct it.
  await expectValue(page.getByLabel('Email', { exact: true }), account.email)

  await page.getByLabel('Mot de passe', { exact: true }).fill(account.password)
  await page.getByRole('button', { name: 'Se connecter', exact: true }).click()
  await waitForWorkingView(page)
  const success = await waitForToast(page, 'Connexion réussie ! 👋')
  assert.equal(success.description, `Bienvenue ${account.email}`)
  assert.equal(await headerTitle(page).textContent(), '📊 Tableau de bord')
})
