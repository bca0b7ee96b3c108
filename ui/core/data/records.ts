/** Row of `users`: the signed-in account as the session exposes it. Only the service writes it. */
export interface UserProfile {
  id: string
  full_name?: string | null
  email?: string | null
  role?: string | null
}

/** Row of `app_customization`: the branding of the application. */
export interface AppCustomization {
  id?: string
  owner_id?: string | null
  app_name?: string | null
  logo_url?: string | null
  primary_color?: string | null
  secondary_color?: string | null
  updated_at?: string | null
}
