#!/usr/bin/env bash
# Builds the page and the native programs. BUILD_DIR and extra CMake options may be given:
#   BUILD_DIR=build-asan bash scripts/build.sh -DDOMIVEL_SANITIZE=ON
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} "$@"
cmake --build "$build_dir"
