import type { UserProfile } from '../data/records'
import { userChipText } from './userChipText'

interface UserChipProps {
  profile: UserProfile | null
  onOpenSettings: () => void
}

/** Who is signed in, from the session's profile; a click opens the settings. */
export function UserChip({ profile, onOpenSettings }: UserChipProps) {
  const { name, role, initial } = userChipText(profile)
  return (
    <button
      type="button"
      onClick={onOpenSettings}
      aria-label={`${name} (${role})`}
      title="Paramètres"
      className="hidden cursor-pointer items-center gap-3 rounded-lg px-2 py-1 hover:bg-gray-100 focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none sm:flex"
    >
      <span className="hidden text-right md:block">
        <span className="block max-w-[120px] truncate text-sm font-medium text-gray-900">{name}</span>
        <span className="block text-xs text-gray-500">{role}</span>
      </span>
      <span
        aria-hidden="true"
        className="flex size-10 shrink-0 items-center justify-center rounded-full bg-gradient-to-br from-blue-500 to-purple-600 font-semibold text-white"
      >
        {initial}
      </span>
    </button>
  )
}
