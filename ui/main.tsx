import './core/styles/global.css'
// Must be evaluated before the data client exists: it keeps the fragment the page was opened with.
import './core/frame/recoveryLink'
import { buildTimeSettings, checkDataServiceSettings } from './core/data/settings'
import { showStartupFailure } from './core/startup/showStartupFailure'

const root = document.getElementById('root')
const settings = checkDataServiceSettings(buildTimeSettings())

// The application (and with it the data client) is loaded only once the settings are known good.
if (root && !settings.ok) {
  showStartupFailure(root, settings.problem)
} else if (root) {
  import('./app')
    .then(({ mountApp }) => mountApp(root))
    .catch((error: unknown) => {
      showStartupFailure(root, `Erreur au démarrage de l'interface : ${String(error)}`)
    })
}
