#!/usr/bin/env bash
# Sets up a fresh machine, builds the tool and runs the main job on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${BUILD_DIR:-build-example}
cmake -S . -B "$build" -G Ninja -DVOR_BUILD_TESTS=OFF -DVOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target vorpdi
tool="$(pwd)/$build/tools/vorpdi/vorpdi"
cd examples/workspace
"$tool" tree --vault vault.json assembly.vorproduct assembly.vordrawing
