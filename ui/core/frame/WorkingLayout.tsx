import type { ReactNode } from 'react'
import type { Branding } from '../branding/branding'
import type { UserProfile } from '../data/records'
import { AppHeader } from './AppHeader'
import { pageTitle, type PageId, type PageSelection } from './pages'
import { Sidebar } from './Sidebar'
import type { SidebarState } from './useSidebarState'

interface WorkingLayoutProps {
  currentPage: PageSelection
  navigate: (page: PageId) => void
  branding: Branding
  profile: UserProfile | null
  sidebar: SidebarState
  /** The notification centre's bell for the header. */
  bell: ReactNode
  onLogout: () => void
  /** What the content area shows under the header. */
  children: ReactNode
}

/** The signed-in layout: sidebar on the left, and a scrolling main area under a sticky header. */
export function WorkingLayout({ currentPage, navigate, branding, profile, sidebar, bell, onLogout, children }: WorkingLayoutProps) {
  return (
    <div className="flex h-screen overflow-hidden bg-gradient-to-br from-gray-50 to-blue-50">
      <Sidebar
        currentPage={currentPage}
        onNavigate={navigate}
        branding={branding}
        open={sidebar.open}
        onClose={sidebar.closeSidebar}
        drawer={!sidebar.wide}
      />
      <main className="flex min-w-0 flex-1 flex-col overflow-y-auto">
        <AppHeader
          title={pageTitle(currentPage)}
          profile={profile}
          bell={bell}
          onOpenSidebar={sidebar.openSidebar}
          onOpenSettings={() => navigate('settings')}
          onLogout={onLogout}
        />
        {/* Keyed by page, so each change mounts the page afresh and plays its entry. */}
        <div key={currentPage} className="frame-page-enter flex-1 p-4 sm:p-6">
          {children}
        </div>
      </main>
    </div>
  )
}
