#!/usr/bin/env bash
# Installs what is missing, builds, and starts Domivel on its offline default: the desktop
# window, which carries the local data service (127.0.0.1:54321, data in the per-user folder).
# Without a display it starts browser mode: the same product at http://127.0.0.1:54321/ in any
# browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Pas d'affichage : mode navigateur. Ouvrez http://127.0.0.1:54321/ dans un navigateur."
  echo "No display: browser mode. Open http://127.0.0.1:54321/ in a browser."
  # The page is built against this port.
  DOMIVEL_PORT=54321 exec build/dataservice/domivel-dataservice
fi
exec build/shell/desktop/domivel
