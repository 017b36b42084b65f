#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
#   bash scripts/run-tests.sh            (build dir: build)
#   VOR_SANITIZE=ON BUILD_DIR=build-asan bash scripts/run-tests.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/fetch-cyclonedx-schema.sh
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DVOR_SANITIZE="${VOR_SANITIZE:-OFF}" >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
