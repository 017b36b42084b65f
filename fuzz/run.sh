#!/bin/sh
# Builds the fuzz targets with clang and runs each one for a bounded time.
#   fuzz/run.sh [build-dir] [seconds-per-target]
# Without clang it says so and succeeds. Fails when a target finds a crash;
# the crashing input is left in the build dir (crash-*).
# The inputs are drawn from a fixed seed (VOR_FUZZ_SEED, 1 unless set), so a
# run on CI is the run made here before; VOR_FUZZ_SEED=0 draws a new seed
# each time, for longer searches.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-"$root/build-fuzz"}
seconds=${2:-20}
seed=${VOR_FUZZ_SEED:-1}
# The targets run from inside the build folder: make its path absolute.
mkdir -p "$build"
build=$(cd "$build" && pwd)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz/run.sh: clang is not installed; the fuzz targets are not built"
  exit 0
fi

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" $generator -DCMAKE_CXX_COMPILER=clang++ -DVOR_BUILD_FUZZ=ON \
  -DVOR_BUILD_TESTS=OFF -DVOR_BUILD_BENCH=OFF
cmake --build "$build" --target vor_fuzz

failed=""
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/fuzz-corpus/$name"
  mkdir -p "$corpus"
  seeds=""
  if [ -d "$here/corpus/$name" ]; then seeds="$here/corpus/$name"; fi
  # A dictionary of the format's words, when the target has one.
  dict=""
  if [ -f "$here/dict/$name.dict" ]; then dict="-dict=$here/dict/$name.dict"; fi
  echo "== $name for ${seconds}s"
  # shellcheck disable=SC2086
  if ! (cd "$build" && "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -seed="$seed" -print_final_stats=1 $dict "$corpus" $seeds); then
    failed="$failed $name"
  fi
done

if [ -n "$failed" ]; then
  echo "fuzz/run.sh: failures in:$failed"
  exit 1
fi
echo "fuzz/run.sh: every target ran ${seconds}s without a failure"
