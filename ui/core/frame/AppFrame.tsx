import { useCallback, useState } from 'react'
import { ResetPasswordScreen } from '../screens/ResetPasswordScreen'
import { SignInScreen } from '../screens/SignInScreen'
import { useAuth } from '../session/useAuth'
import { toast } from '../toast'
import { Toaster } from '../toast/Toaster'
import { FadeSwitch } from './FadeSwitch'
import { LandingBackground } from './LandingBackground'
import { LoadingScreen } from './LoadingScreen'
import { PageContent } from './PageContent'
import type { PageId, PageSelection } from './pages'
import { openedFromRecoveryLink } from './recoveryLink'
import { useDocumentHead } from './useDocumentHead'
import { useFrameBranding } from './useFrameBranding'
import { useSidebarState } from './useSidebarState'
import { WorkingLayout } from './WorkingLayout'

type View = 'landing' | 'working'

/** The top-level screen: spinner, sign-in, password reset, or the working layout with its pages. */
export function AppFrame() {
  const { session, profile, loading, signOut } = useAuth()
  const [currentPage, setCurrentPage] = useState<PageSelection>('dashboard')
  const [recoveryMode] = useState(openedFromRecoveryLink)
  const sidebar = useSidebarState()
  const branding = useFrameBranding(session)
  useDocumentHead(branding.app_name, !loading)

  const navigate = useCallback((page: PageId) => setCurrentPage(page), [])
  const backToDashboard = useCallback(() => setCurrentPage('dashboard'), [])

  const logoutFromHeader = useCallback(async () => {
    await signOut()
    toast({ title: 'Déconnexion réussie', description: 'À bientôt !' })
  }, [signOut])

  const logoutFromSettings = useCallback(async () => {
    await signOut()
    toast({ title: 'Déconnexion', description: 'À bientôt sur Domivel !' })
  }, [signOut])

  if (loading) return <LoadingScreen />

  const resetPasswordScreen = <ResetPasswordScreen branding={branding} openedFromRecoveryLink={recoveryMode} />

  const renderView = (view: View) => {
    if (view === 'landing') {
      return <LandingBackground>{recoveryMode ? resetPasswordScreen : <SignInScreen />}</LandingBackground>
    }
    return (
      <WorkingLayout
        currentPage={currentPage}
        navigate={navigate}
        branding={branding}
        profile={profile}
        sidebar={sidebar}
        bell={null /* the notification centre's bell, given the user's id */}
        onLogout={() => void logoutFromHeader()}
      >
        {recoveryMode ? (
          resetPasswordScreen
        ) : (
          <PageContent
            page={currentPage}
            profile={profile}
            navigate={navigate}
            logout={logoutFromSettings}
            backToDashboard={backToDashboard}
          />
        )}
      </WorkingLayout>
    )
  }

  return (
    <div className="min-h-screen">
      <Toaster />
      <FadeSwitch viewKey={session ? 'working' : 'landing'} render={renderView} />
    </div>
  )
}
