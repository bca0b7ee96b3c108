#!/usr/bin/env bash
# Installs what is missing, builds, and starts Domivel on its offline default: the local data
# service on 127.0.0.1:54321 (data in the per-user folder) and the desktop window. Without a
# display it starts browser mode: the same product at http://127.0.0.1:54321/ in any browser.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh

service=build/dataservice/domivel-dataservice
program=build/shell/desktop/domivel

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting browser mode; open http://127.0.0.1:54321/ in a browser."
  exec "$service"
fi

# A data service already answering on the port (another Domivel) is used as it is.
service_pid=""
if ! curl -fsS --max-time 2 http://127.0.0.1:54321/health 2>/dev/null | grep -q domivel-dataservice; then
  "$service" &
  service_pid=$!
  trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 50); do
    curl -fsS --max-time 1 http://127.0.0.1:54321/health >/dev/null 2>&1 && break
    sleep 0.2
  done
fi
"$program"
