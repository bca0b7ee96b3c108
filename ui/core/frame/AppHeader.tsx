import type { ReactNode } from 'react'
import { LogOut, Menu } from 'lucide-react'
import type { UserProfile } from '../data/records'
import { UserChip } from './UserChip'

interface AppHeaderProps {
  title: string
  profile: UserProfile | null
  /** The notification centre's bell. */
  bell: ReactNode
  onOpenSidebar: () => void
  onOpenSettings: () => void
  onLogout: () => void
}

const ICON_BUTTON =
  'flex size-10 shrink-0 cursor-pointer items-center justify-center rounded-lg text-gray-600 hover:bg-gray-100 focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none'

export function AppHeader({ title, profile, bell, onOpenSidebar, onOpenSettings, onLogout }: AppHeaderProps) {
  return (
    <header className="sticky top-0 z-30 flex h-16 items-center gap-3 border-b border-gray-200 bg-white/80 px-4 backdrop-blur-md sm:px-6">
      <button type="button" onClick={onOpenSidebar} aria-label="Menu" title="Menu" className={`${ICON_BUTTON} lg:hidden`}>
        <Menu className="size-5" aria-hidden="true" />
      </button>
      <h1 className="min-w-0 flex-1 truncate text-lg font-semibold text-gray-900 sm:text-xl">{title}</h1>
      {bell}
      <button
        type="button"
        onClick={onLogout}
        aria-label="Déconnexion"
        title="Déconnexion"
        className={`${ICON_BUTTON} sm:hidden`}
      >
        <LogOut className="size-5" aria-hidden="true" />
      </button>
      <UserChip profile={profile} onOpenSettings={onOpenSettings} />
    </header>
  )
}
