#!/usr/bin/env bash
# Installs, builds and runs every test: UI unit tests, C++ tests (also under AddressSanitizer and
# UBSan), the window checks under Xvfb, the data service's conformance suite, the end-to-end
# tests in Chromium and in the desktop window, and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

step() { printf '\n==== %s ====\n' "$*"; }

step "Page: type check and unit tests"
npm run --silent typecheck
npm run --silent test:unit

step "Build"
bash scripts/build.sh

step "C++ tests and window checks"
ctest --test-dir build --output-on-failure --timeout 300

if [ -d dataservice/tests/conformance ] && [ -x build/dataservice/domivel-dataservice ]; then
  step "Data service conformance (real supabase-js)"
  # supabase-js's realtime client needs a global WebSocket, behind a flag before Node 22.
  websocket_flag=()
  node -e 'process.exit(typeof WebSocket === "function" ? 0 : 1)' || websocket_flag=(--experimental-websocket)
  DOMIVEL_DATASERVICE_BIN="$PWD/build/dataservice/domivel-dataservice" \
    node "${websocket_flag[@]}" --test --test-concurrency=1 dataservice/tests/conformance/
fi

step "End to end: the page in Chromium against the real data service"
DOMIVEL_DATASERVICE_BIN="$PWD/build/dataservice/domivel-dataservice" flock /tmp/domivel-54321.lock npm run --silent test:e2e

step "End to end: the desktop window keeps its session across restarts"
DOMIVEL_PROGRAM="$PWD/build/shell/desktop/domivel" \
  DOMIVEL_DATASERVICE_BIN="$PWD/build/dataservice/domivel-dataservice" \
  flock /tmp/domivel-54321.lock bash e2e/desktop/persistent-session.sh

step "Fuzzing the REST query parser briefly (libFuzzer)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDOMIVEL_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ > build-fuzz.log
cmake --build build-fuzz --target domivel_query_fuzz >> build-fuzz.log
ctest --test-dir build-fuzz --output-on-failure -R '^rest_query_fuzz$'

step "C++ tests under AddressSanitizer and UBSan"
BUILD_DIR=build-asan BUILD_TYPE=Debug bash scripts/build.sh -DDOMIVEL_SANITIZE=ON
ctest --test-dir build-asan --output-on-failure --timeout 600 -LE window

step "All tests passed"
