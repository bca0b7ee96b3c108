export const MIN_PASSWORD_LENGTH = 6

/** What is wrong with a new password and its confirmation, checked in this order; null when fine. */
export function newPasswordProblem(password: string, confirmation: string): string | null {
  if (password.length < MIN_PASSWORD_LENGTH) return 'Le mot de passe doit contenir au moins 6 caractères'
  if (password !== confirmation) return 'Les mots de passe ne correspondent pas'
  return null
}
