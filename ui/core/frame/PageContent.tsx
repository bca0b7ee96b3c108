import type { ReactNode } from 'react'
import type { UserProfile } from '../data/records'
import { shownPage, type PageId, type PageSelection } from './pages'
import { PropertiesPage } from '../../rental/properties/PropertiesPage'
import { TenantsPage } from '../../rental/tenants/TenantsPage'
import { ContractsPage } from '../../rental/contracts/ContractsPage'
import { PaymentsPage } from '../../rental/payments/PaymentsPage'

export interface PageContext {
  profile: UserProfile | null
  /** Sets the current page. */
  navigate: (page: PageId) => void
  /** The frame's logout, for the settings page. */
  logout: () => Promise<void>
  /** Back action of the help pages. */
  backToDashboard: () => void
}

/**
 * The screen of each page, built afresh each time the page is shown. A page not listed here
 * leaves the content area empty under its header title.
 */
const PAGE_SCREENS: Partial<Record<PageId, (context: PageContext) => ReactNode>> = {
  properties: () => <PropertiesPage />,
  tenants: () => <TenantsPage />,
  contracts: () => <ContractsPage />,
  payments: () => <PaymentsPage />,
}


interface PageContentProps extends PageContext {
  page: PageSelection
}

export function PageContent({ page, ...context }: PageContentProps) {
  const screen = PAGE_SCREENS[shownPage(page)]
  return screen ? screen(context) : null
}
