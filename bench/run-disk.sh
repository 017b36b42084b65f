#!/usr/bin/env bash
# Builds vorpdi and vorpdi-gen in Release and measures saving, opening,
# exporting and inserting side by side with their baselines in the same run
# (bench/disk/run.py): save --all against cp -r + sync, bom against tree
# --format json (peak memory), opening and inserting at two sizes. Arguments go
# to run.py (--runs N, --only save,bom,open,insert, --save-sizes, --bom-size).
# VOR_BENCH_BUILD names the build folder (default build-bench), VOR_BENCH_TMP
# the folder for the generated files (it must be on the disk to measure).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VOR_BENCH_BUILD:-$root/build-bench}"

source "$root/bench/build.sh"
bench_build "$root" "$build" "${JOBS:-4}" -DVOR_BUILD_BENCH=ON vorpdi vorpdi-gen
exec python3 "$root/bench/disk/run.py" "$build/tools/vorpdi/vorpdi" \
  "$build/tools/vorpdi-gen/vorpdi-gen" "$@"
