import type { ReactNode } from 'react'
import { BrandMark } from '../frame/BrandMark'

interface AuthScreenLayoutProps {
  appName: string
  logoUrl: string
  brandColor?: string
  subtitle: string
  children: ReactNode
}

/** The frame shared by the sign-in and password screens: brand on top, a card, a footer line. */
export function AuthScreenLayout({ appName, logoUrl, brandColor, subtitle, children }: AuthScreenLayoutProps) {
  return (
    <div className="mx-auto w-full max-w-md py-8">
      <div className="mb-8 flex flex-col items-center text-center">
        <BrandMark logoUrl={logoUrl} color={brandColor} className="mb-4 size-16 rounded-2xl shadow-lg" />
        {appName !== '' && <p className="gradient-text text-3xl font-bold">{appName}</p>}
        <p className="mt-1 text-sm text-gray-600">{subtitle}</p>
      </div>
      {children}
      <p className="mt-8 text-center text-xs text-gray-500">
        {['©', String(new Date().getFullYear()), appName].filter(Boolean).join(' ')}. Tous droits réservés.
      </p>
    </div>
  )
}
