#!/usr/bin/env bash
# Builds vorpdi and vorpdi-gen in Release and runs the server vault benchmark
# (bench/vault/server-bench.py): PostgreSQL on loopback against the folder
# vault, on workspaces of 100 000 and 1 000 000 instances (1 901 and 19 001
# files), then eight clients checking in at once against one. It starts and
# stops its own throwaway server (scripts/start-postgres.sh). Arguments go to
# the benchmark: --sizes, --reps N, --clients N, --rounds N, --json FILE, --tmp DIR.
# VOR_BENCH_BUILD names the build folder (default build-bench).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${VOR_BENCH_BUILD:-$root/build-bench}"
source "$root/bench/build.sh"
bench_build "$root" "$build" "${JOBS:-4}" vorpdi vorpdi-gen
exec python3 "$root/bench/vault/server-bench.py" --vorpdi "$build/tools/vorpdi/vorpdi" \
  --gen "$build/tools/vorpdi-gen/vorpdi-gen" "$@"
