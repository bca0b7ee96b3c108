import { useEffect } from 'react'

export const PAGE_DESCRIPTION =
  'Plateforme SaaS pour la gestion digitale des loyers : suivi des paiements, rappels automatiques, génération de quittances et paiement mobile intégré.'

export function documentTitle(appName: string): string {
  return `${appName} - Gestion digitale des loyers`
}

/** Sets the title and the description once `active`; before that the page shell's title stays. */
export function useDocumentHead(appName: string, active: boolean): void {
  useEffect(() => {
    if (!active) return
    document.title = documentTitle(appName)
    let description = document.head.querySelector<HTMLMetaElement>('meta[name="description"]')
    if (!description) {
      description = document.createElement('meta')
      description.name = 'description'
      document.head.append(description)
    }
    description.content = PAGE_DESCRIPTION
  }, [appName, active])
}
