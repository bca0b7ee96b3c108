#!/usr/bin/env bash
# Installs, builds and runs every test: UI unit tests, C++ tests (also under AddressSanitizer and
# UBSan), the window checks under Xvfb, and the data service's conformance suite.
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
  DOMIVEL_DATASERVICE_BIN="$PWD/build/dataservice/domivel-dataservice" \
    node --test --test-concurrency=1 dataservice/tests/conformance/
fi

step "C++ tests under AddressSanitizer and UBSan"
BUILD_DIR=build-asan BUILD_TYPE=Debug bash scripts/build.sh -DDOMIVEL_SANITIZE=ON
ctest --test-dir build-asan --output-on-failure --timeout 600 -LE window

step "All tests passed"
