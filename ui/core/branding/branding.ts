import type { AppCustomization } from '../data/records'

/** The branding fields every screen can rely on. */
export interface Branding {
  app_name: string
  logo_url: string
  primary_color: string
  secondary_color: string
}

export const DEFAULT_BRANDING: Readonly<Branding> = Object.freeze({
  app_name: 'Domivel',
  logo_url: '',
  primary_color: '#3B82F6',
  secondary_color: '#8B5CF6',
})

function filled(value: unknown): value is string {
  return typeof value === 'string' && value !== ''
}

/** The frame's rule: each non-empty field of the row wins, every empty one falls back to its default. */
export function frameBrandingFrom(row: AppCustomization): Branding {
  return {
    app_name: filled(row.app_name) ? row.app_name : DEFAULT_BRANDING.app_name,
    logo_url: filled(row.logo_url) ? row.logo_url : DEFAULT_BRANDING.logo_url,
    primary_color: filled(row.primary_color) ? row.primary_color : DEFAULT_BRANDING.primary_color,
    secondary_color: filled(row.secondary_color) ? row.secondary_color : DEFAULT_BRANDING.secondary_color,
  }
}

/** The sign-in screens' rule: a row replaces the branding as a whole, empty fields included. */
export function signInBrandingFrom(row: AppCustomization): Branding {
  const text = (value: string | null | undefined) => (typeof value === 'string' ? value : '')
  return {
    app_name: text(row.app_name),
    logo_url: text(row.logo_url),
    primary_color: text(row.primary_color),
    secondary_color: text(row.secondary_color),
  }
}
