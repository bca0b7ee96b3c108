import type { UserProfile } from '../data/records'

export interface UserChipText {
  name: string
  role: string
  initial: string
}

function present(value: string | null | undefined): value is string {
  return typeof value === 'string' && value !== ''
}

function capitaliseWords(text: string): string {
  return text
    .split(' ')
    .map((word) => word.charAt(0).toUpperCase() + word.slice(1))
    .join(' ')
}

/** Name, role and initial of the header's user chip; an empty text counts as missing. */
export function userChipText(profile: UserProfile | null): UserChipText {
  const fullName = profile?.full_name
  const email = profile?.email
  const role = profile?.role
  const emailLocalPart = present(email) ? email.split('@')[0] : ''

  return {
    name: present(fullName) ? fullName : emailLocalPart !== '' ? emailLocalPart : 'Utilisateur',
    role: present(role) ? capitaliseWords(role.replace('_', ' ')) : 'Membre',
    initial: present(fullName)
      ? firstCharacter(fullName).toUpperCase()
      : present(email)
        ? firstCharacter(email).toUpperCase()
        : 'U',
  }
}

/** First character as the reader sees it, so an accent or emoji is not cut in half. */
function firstCharacter(text: string): string {
  return Array.from(text)[0] ?? ''
}
