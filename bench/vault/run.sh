#!/usr/bin/env bash
# Builds vorpdi and vorpdi-gen in Release and runs the vault benchmark: the
# vault side by side with git on the same files (bench/vault/vault-bench.py),
# on workspaces of 100 000 and 1 000 000 instances (1 901 and 19 001 files).
# Arguments go to the benchmark: --sizes=100000,1000000,10000000 for the run
# to 190 001 files, --reps N, --first-reps N, --json FILE, --tmp DIR.
# VOR_BENCH_BUILD names the build folder (default build-bench).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${VOR_BENCH_BUILD:-$root/build-bench}"
source "$root/bench/build.sh"
bench_build "$root" "$build" "${JOBS:-4}" vorpdi vorpdi-gen
command -v git >/dev/null || { echo "the vault benchmark compares with git: install git" >&2; exit 1; }
exec python3 "$root/bench/vault/vault-bench.py" --vorpdi "$build/tools/vorpdi/vorpdi" \
  --gen "$build/tools/vorpdi-gen/vorpdi-gen" "$@"
