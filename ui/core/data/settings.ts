/** The two build-time settings of the data service, as given (possibly missing). */
export interface RawDataServiceSettings {
  url: string | undefined
  publicKey: string | undefined
}

export interface DataServiceSettings {
  /** Base URL without a trailing slash. */
  url: string
  publicKey: string
}

export type SettingsCheck =
  | { ok: true; settings: DataServiceSettings }
  | { ok: false; problem: string }

export function buildTimeSettings(): RawDataServiceSettings {
  return {
    url: import.meta.env.VITE_DATA_SERVICE_URL,
    publicKey: import.meta.env.VITE_DATA_SERVICE_PUBLIC_KEY,
  }
}

function isHttpUrl(text: string): boolean {
  try {
    const { protocol } = new URL(text)
    return protocol === 'http:' || protocol === 'https:'
  } catch {
    return false
  }
}

/** Both settings are required; the page refuses to start with a French explanation otherwise. */
export function checkDataServiceSettings(raw: RawDataServiceSettings): SettingsCheck {
  const url = (raw.url ?? '').trim().replace(/\/$/, '')
  const publicKey = (raw.publicKey ?? '').trim()
  const problems: string[] = []

  if (url === '') {
    problems.push("l'adresse du service de données (VITE_DATA_SERVICE_URL) est vide")
  } else if (!isHttpUrl(url)) {
    problems.push(
      "l'adresse du service de données (VITE_DATA_SERVICE_URL) n'est pas une adresse http ou https valide",
    )
  }
  if (publicKey === '') {
    problems.push('la clé publique du service de données (VITE_DATA_SERVICE_PUBLIC_KEY) est vide')
  }

  if (problems.length > 0) {
    return {
      ok: false,
      problem: `Configuration incomplète : ${problems.join(' et ')}. Renseignez ces réglages puis reconstruisez l'interface.`,
    }
  }
  return { ok: true, settings: { url, publicKey } }
}
