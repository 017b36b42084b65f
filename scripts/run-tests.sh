#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
#   bash scripts/run-tests.sh            (build dir: build)
#   VOR_SANITIZE=ON BUILD_DIR=build-asan bash scripts/run-tests.sh
#   VOR_BUILD_BENCH=OFF leaves the benchmarks out of the build (they are no tests)
# The server vault's tests run against a throwaway PostgreSQL server started
# here (scripts/start-postgres.sh) and stopped when the tests end, also when
# they fail; VOR_REQUIRE_PG=1 makes a server test that finds no server fail
# instead of skipping. Plain `ctest` without VOR_PG_URI skips them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/fetch-cyclonedx-schema.sh
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DVOR_SANITIZE="${VOR_SANITIZE:-OFF}" \
  -DVOR_BUILD_BENCH="${VOR_BUILD_BENCH:-ON}" >/dev/null
cmake --build "$build" -j "$jobs"
server="$PWD/$build/pg-tests"
# A server left by a run that was killed goes first.
bash scripts/start-postgres.sh --stop "$server"
trap 'bash scripts/start-postgres.sh --stop "$server"' EXIT
started=$(VOR_PG_FSYNC=off bash scripts/start-postgres.sh "$server") || {
  echo "run-tests.sh: the PostgreSQL server for the server tests could not be started" >&2
  exit 1
}
{ read -r uri; read -r passfile; } <<<"$started"
export VOR_PG_URI="$uri" "${passfile?}" VOR_REQUIRE_PG=1 VOR_PG_DIR="$server"
ctest --test-dir "$build" -j "$jobs" --output-on-failure
