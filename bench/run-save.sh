#!/usr/bin/env bash
# Builds the ordered save benchmark in Release and runs it: the disc-save
# manager's analysis of sessions of 1 000, 10 000 and 100 000 linked documents
# against building their graph of links alone, then a summary with medians,
# spread, ratios and the targets, hot and with the caches emptied before each
# run, beside the host's own walk of the same documents. Arguments go to the
# benchmark (--sizes=1000,10000, --without-installation, Google Benchmark
# flags). VOR_BENCH_BUILD names the build
# folder (default build-bench), VOR_BENCH_TMP the folder for the generated
# workspaces.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VOR_BENCH_BUILD:-$root/build-bench}"

source "$root/bench/build.sh"
bench_build "$root" "$build" 6 -DVOR_BUILD_BENCH=ON vor_bench_save

# Repetitions of one size run one after the other: a session of 100 000
# documents is opened once, not once per repetition.
exec "$build/bench/save/vor_bench_save" --benchmark_repetitions=7 \
  --benchmark_report_aggregates_only=true "$@"
