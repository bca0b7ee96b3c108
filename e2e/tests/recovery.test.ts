import assert from 'node:assert/strict'
import { createAccount } from '../harness/accounts'
import { waitForMail } from '../harness/outbox'
import { pageTest } from '../harness/pageTest'
import { runSettings } from '../harness/settings'
import { expectValue, signInThroughForm, waitForSignIn, waitForToast, waitForWorkingView } from '../harness/screens'

/**
 * Where the recovery link leads. When the service itself serves the page the browser simply follows
 * the link; otherwise the service sends the browser to its own address, so the test carries the
 * fragment over to the page's origin.
 */
async function pathOfRecoveryLink(link: string): Promise<string> {
  const { baseUrl, browserMode } = runSettings()
  if (browserMode) return link
  const response = await fetch(link, { redirect: 'manual' })
  const location = response.headers.get('location')
  assert.ok(location, `the recovery link answered ${response.status} without a redirect`)
  const target = new URL(location, link)
  return new URL(`/reset-password${target.search}${target.hash}`, baseUrl).href
}

pageTest('a forgotten password is replaced through the e-mailed link', async ({ openPage, keepScreen }) => {
  const { baseUrl } = runSettings()
  const account = await createAccount({ fullName: 'Fatou Ndiaye' })
  const newPassword = 'nouveau-secret-42'

  // Ask for the link; going back keeps what the sign-in form held.
  const page = await openPage({ width: 600 })
  await waitForSignIn(page)
  await page.getByLabel('Email', { exact: true }).fill(account.email)
  await page.getByRole('button', { name: 'Mot de passe oublié ?' }).click()
  await page.getByText('Réinitialisation du mot de passe', { exact: true }).waitFor()
  await keepScreen(page, 'forgot password')
  await page.getByLabel('Votre adresse email').fill(account.email)
  const recoverRequest = page.waitForRequest((request) => new URL(request.url()).pathname === '/auth/v1/recover')
  await page.getByRole('button', { name: 'Envoyer le lien de réinitialisation' }).click()
  // The link is to lead back to this page's origin.
  assert.equal(new URL((await recoverRequest).url()).searchParams.get('redirect_to'), `${baseUrl}/reset-password`)
  const sent = await waitForToast(page, 'Email envoyé ! 📧')
  assert.equal(sent.description, 'Vérifiez votre boîte de réception pour réinitialiser votre mot de passe.')
  await page.getByText('Nous avons envoyé un lien de réinitialisation à').waitFor()
  assert.equal(await page.locator('strong', { hasText: account.email }).count(), 1)
  await keepScreen(page, 'forgot password sent')
  await page.getByRole('button', { name: 'Retour à la connexion' }).click()
  await waitForSignIn(page)
  await expectValue(page.getByLabel('Email', { exact: true }), account.email)

  // The e-mail's link opens the new-password form, not the invalid-link card.
  const mail = await waitForMail(account.email, (candidate) => candidate.links.some((link) => link.includes('type=recovery')))
  const link = mail.links.find((candidate) => candidate.includes('type=recovery'))!
  const recovery = await openPage({ width: 600, path: await pathOfRecoveryLink(link) })
  await recovery.getByRole('heading', { name: 'Nouveau mot de passe' }).waitFor()
  assert.equal(await recovery.getByText('Lien invalide').count(), 0)
  await keepScreen(recovery, 'reset password')

  await recovery.getByLabel('Nouveau mot de passe').fill(newPassword)
  await recovery.getByLabel('Confirmer le mot de passe').fill(`${newPassword}!`)
  await recovery.getByRole('button', { name: 'Réinitialiser le mot de passe' }).click()
  const mismatch = await waitForToast(recovery, 'Erreur')
  assert.deepEqual(mismatch, { title: 'Erreur', description: 'Les mots de passe ne correspondent pas', variant: 'destructive' })

  await recovery.getByLabel('Confirmer le mot de passe').fill(newPassword)
  await recovery.getByRole('button', { name: 'Réinitialiser le mot de passe' }).click()
  const changed = await waitForToast(recovery, 'Mot de passe réinitialisé ! 🎉')
  assert.equal(changed.description, 'Vous pouvez maintenant vous connecter avec votre nouveau mot de passe.')
  await recovery.getByText('Redirection automatique vers la page de connexion...').waitFor()

  // The page reloads at its root, where the session from the link is restored.
  await recovery.waitForURL(`${baseUrl}/`, { timeout: 10_000 })
  await waitForWorkingView(recovery)

  await recovery.getByRole('button', { name: 'Déconnexion' }).click()
  const goodbye = await waitForToast(recovery, 'Déconnexion réussie')
  assert.equal(goodbye.description, 'À bientôt !')
  await waitForSignIn(recovery)

  await signInThroughForm(recovery, account.email, account.password)
  await waitForToast(recovery, 'Échec de la connexion')
  await signInThroughForm(recovery, account.email, newPassword)
  await waitForWorkingView(recovery)
  await waitForToast(recovery, 'Connexion réussie ! 👋')
})
