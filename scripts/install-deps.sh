#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (as root), then the UI's
# packages from the committed lock file. Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  build-essential cmake ninja-build pkg-config git curl
  libwebkit2gtk-4.1-dev libbrotli-dev librsvg2-bin
  libboost-dev nlohmann-json3-dev libsodium-dev libsqlite3-dev
  nodejs npm
  # run: the page's titles and labels carry emoji
  fonts-noto-color-emoji
  # tests
  libgtest-dev xvfb xauth xdotool x11-utils iproute2 imagemagick chromium clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A machine may bring its own Node.js; keep it when it is recent enough.
if command -v node >/dev/null && command -v npm >/dev/null \
   && [ "$(node -p 'process.versions.node.split(".")[0]')" -ge 18 ]; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
filtered=()
for p in "${missing[@]}"; do [ -n "$p" ] && filtered+=("$p"); done

if [ "${#filtered[@]}" -gt 0 ]; then
  echo "Installing: ${filtered[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${filtered[@]}"
fi

if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
