#!/usr/bin/env bash
# Builds the structure benchmark in Release and runs it: the library's structure
# walk against the host's own, on workspaces of 1 000, 10 000 and 100 000
# instances (--sizes=100000,1000000 for the growth to 1 000 000), steady and
# first walks of a fresh session, the walk with measuring on, then a summary
# with time per instance, ratios, heap per entry and the targets. Arguments go
# to the benchmark (--sizes=1000,10000, Google Benchmark flags). VOR_BENCH_BUILD names the build folder (default build-bench),
# VOR_BENCH_TMP the folder for the generated workspaces.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VOR_BENCH_BUILD:-$root/build-bench}"

source "$root/bench/build.sh"
bench_build "$root" "$build" "$(nproc)" -DVOR_BUILD_BENCH=ON vor_bench_structure

# Repetitions run interleaved at random, so that a machine whose load changes
# during the run weighs on both walks alike; the summary takes the medians.
exec "$build/bench/vor_bench_structure" --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true "$@"
