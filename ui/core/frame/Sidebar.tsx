import { X } from 'lucide-react'
import type { Branding } from '../branding/branding'
import { cn } from '../lib/cn'
import { BrandMark } from './BrandMark'
import { SIDEBAR_ENTRIES, SIDEBAR_HELP_ENTRIES, type PageId, type PageSelection } from './pages'
import { SidebarEntry } from './SidebarEntry'

interface SidebarProps {
  currentPage: PageSelection
  onNavigate: (page: PageId) => void
  branding: Branding
  open: boolean
  onClose: () => void
  /** Below the wide layout the sidebar is a drawer, and a closed drawer is out of reach. */
  drawer: boolean
}

export function Sidebar({ currentPage, onNavigate, branding, open, onClose, drawer }: SidebarProps) {
  const select = (page: PageId) => {
    onNavigate(page)
    onClose()
  }

  return (
    <>
      <div
        aria-hidden="true"
        onClick={onClose}
        className={cn(
          'fixed inset-0 z-40 bg-black/50 transition-opacity duration-300 lg:hidden',
          open ? 'opacity-100' : 'pointer-events-none opacity-0',
        )}
      />
      <aside
        aria-label="Navigation"
        inert={drawer && !open}
        className={cn(
          'fixed inset-y-0 left-0 z-50 flex w-64 shrink-0 flex-col border-r border-gray-200 bg-white transition-transform duration-300 ease-in-out',
          'lg:static lg:z-auto lg:translate-x-0 lg:shadow-none',
          open ? 'translate-x-0 shadow-xl' : '-translate-x-full',
        )}
      >
        <button
          type="button"
          onClick={onClose}
          aria-label="Fermer"
          title="Fermer"
          className="absolute top-4 right-4 flex size-8 cursor-pointer items-center justify-center rounded-full bg-gray-100 text-gray-600 hover:bg-gray-200 lg:hidden"
        >
          <X className="size-4" aria-hidden="true" />
        </button>

        <div className="flex items-center gap-3 border-b border-gray-100 px-6 py-5">
          <BrandMark logoUrl={branding.logo_url} />
          <div className="min-w-0">
            <p className="gradient-text truncate text-lg font-bold">
              {branding.app_name}
            </p>
            <p className="text-xs text-gray-500">Plateforme de gestion</p>
          </div>
        </div>

        <nav className="flex flex-1 flex-col justify-between overflow-y-auto px-3 py-4">
          <ul className="space-y-1">
            {SIDEBAR_ENTRIES.map((entry) => (
              <SidebarEntry
                key={entry.id}
                entry={entry}
                current={entry.id === currentPage}
                onSelect={() => select(entry.id)}
              />
            ))}
          </ul>
          <ul className="mt-4 space-y-1 border-t border-gray-100 pt-4">
            {SIDEBAR_HELP_ENTRIES.map((entry) => (
              <SidebarEntry
                key={entry.id}
                entry={entry}
                current={entry.id === currentPage}
                onSelect={() => select(entry.id)}
              />
            ))}
          </ul>
        </nav>
      </aside>
    </>
  )
}
