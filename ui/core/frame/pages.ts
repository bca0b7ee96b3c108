import type { LucideIcon } from 'lucide-react'
import {
  BarChart3,
  BookOpen,
  Building2,
  CircleHelp,
  CreditCard,
  FileText,
  Hotel,
  LayoutDashboard,
  Settings,
  Users,
} from 'lucide-react'

export const PAGE_IDS = [
  'dashboard',
  'properties',
  'rooms',
  'room-bookings',
  'tenants',
  'payments',
  'contracts',
  'reports',
  'team',
  'help',
  'docs',
  'settings',
] as const

export type PageId = (typeof PAGE_IDS)[number]

/** What the frame holds: a known page id, or any text a caller handed it (shown as the dashboard). */
export type PageSelection = PageId | (string & {})

const PAGE_TITLES: Readonly<Record<PageId, string>> = {
  dashboard: '📊 Tableau de bord',
  properties: '🏠 Propriétés',
  rooms: '🛏️ Chambres',
  'room-bookings': '📅 Réservations',
  tenants: '👥 Locataires',
  payments: '💰 Paiements',
  contracts: '📋 Contrats',
  reports: '📊 Rapports',
  team: '👨‍💼 Équipe',
  help: '',
  docs: '',
  settings: '⚙️ Paramètres',
}

export function isPageId(value: string): value is PageId {
  return (PAGE_IDS as readonly string[]).includes(value)
}

/** The header title; the help pages and unknown ids have none. */
export function pageTitle(page: PageSelection): string {
  return isPageId(page) ? PAGE_TITLES[page] : ''
}

export interface SidebarEntryInfo {
  id: PageId
  label: string
  icon: LucideIcon
}

export const SIDEBAR_ENTRIES: readonly SidebarEntryInfo[] = [
  { id: 'dashboard', label: 'Tableau de bord', icon: LayoutDashboard },
  { id: 'properties', label: 'Propriétés', icon: Building2 },
  { id: 'rooms', label: 'Chambres', icon: Hotel },
  { id: 'room-bookings', label: 'Réservations', icon: CreditCard },
  { id: 'tenants', label: 'Locataires', icon: Users },
  { id: 'payments', label: 'Paiements', icon: CreditCard },
  { id: 'contracts', label: 'Contrats', icon: FileText },
  { id: 'reports', label: 'Rapports', icon: BarChart3 },
  { id: 'team', label: 'Équipe', icon: Users },
  { id: 'settings', label: 'Paramètres', icon: Settings },
]

/** Entries at the foot of the sidebar, apart from the registers. */
export const SIDEBAR_HELP_ENTRIES: readonly SidebarEntryInfo[] = [
  { id: 'help', label: "Centre d'aide", icon: CircleHelp },
  { id: 'docs', label: 'Documentation', icon: BookOpen },
]

/** The id whose screen is shown: any unknown id shows the dashboard. */
export function shownPage(page: PageSelection): PageId {
  return isPageId(page) ? page : 'dashboard'
}
