import { describe, expect, it } from 'vitest'
import { PAGE_IDS, pageTitle, shownPage, SIDEBAR_ENTRIES, SIDEBAR_HELP_ENTRIES } from './pages'

describe('pages', () => {
  it.each([
    ['dashboard', '📊 Tableau de bord'],
    ['rooms', '\u{1F6CF}\u{FE0F} Chambres'],
    ['team', '\u{1F468}\u{200D}\u{1F4BC} Équipe'],
    ['settings', '\u{2699}\u{FE0F} Paramètres'],
    ['help', ''],
    ['docs', ''],
    ['unknown', ''],
    ['constructor', ''],
  ])('the title of %s is "%s"', (page, title) => {
    expect(pageTitle(page)).toBe(title)
  })

  it('an unknown id shows the dashboard', () => {
    expect(shownPage('toString')).toBe('dashboard')
    expect(shownPage('payments')).toBe('payments')
  })

  it('lists every page but the help pages in the sidebar, then the help pages at its foot', () => {
    expect(SIDEBAR_ENTRIES.map((entry) => entry.id)).toEqual([
      'dashboard', 'properties', 'rooms', 'room-bookings', 'tenants', 'payments', 'contracts', 'reports', 'team', 'settings',
    ])
    expect(SIDEBAR_HELP_ENTRIES.map((entry) => [entry.id, entry.label])).toEqual([
      ['help', "Centre d'aide"],
      ['docs', 'Documentation'],
    ])
    const listed = [...SIDEBAR_ENTRIES, ...SIDEBAR_HELP_ENTRIES].map((entry) => entry.id).sort()
    expect(listed).toEqual([...PAGE_IDS].sort())
  })
})
