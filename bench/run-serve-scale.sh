#!/usr/bin/env bash
# The items answers of `vorpdi serve` on a vault of about 1 900 items and on
# one of 100 000, side by side in one run (docs/performance.md). The small
# vault is a real check-in of a vorpdi-gen workspace; the large one is a copy
# of it grown by bench/serve/grow-vault.py, which copies the checked-in rows
# as renamed blocks (checking in 100 000 files takes too long for a bench).
# VOR_BENCH_BUILD names the build folder (default build-bench), VOR_BENCH_TMP
# the folder for the vaults (kept between runs: delete it to make them again),
# VOR_BENCH_VORPDI another vorpdi to serve them (one built before a change),
# VOR_BENCH_PG=1 compares two server vaults as well (see the end).
#   bash bench/run-serve-scale.sh [ITEMS [ROUNDS]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VOR_BENCH_BUILD:-$root/build-bench}"
tmp="${VOR_BENCH_TMP:-$build/serve-scale}"
items=${1:-100000} rounds=${2:-300}

source "$root/bench/build.sh"
bench_build "$root" "$build" "${JOBS:-4}" -DVOR_BUILD_BENCH=ON vorpdi vorpdi-gen
vorpdi=${VOR_BENCH_VORPDI:-$build/tools/vorpdi/vorpdi}

if [[ ! -f "$tmp/large/index.sqlite" ]]; then
  rm -rf "$tmp"
  mkdir -p "$tmp"
  "$build/tools/vorpdi-gen/vorpdi-gen" --out "$tmp/ws" --instances 100000 >/dev/null
  (cd "$tmp/ws" && VOR_USER=bench "$vorpdi" checkin --vault ../small root.vorproduct >/dev/null)
  # The large vault holds the small one's stored files: only the index grows.
  cp -R "$tmp/small" "$tmp/large"
  python3 "$root/bench/serve/grow-vault.py" "$tmp/large/index.sqlite" "$items" >/dev/null
  "$vorpdi" vault verify --vault "$tmp/large" >/dev/null 2>&1 ||
    echo "run-serve-scale: note: vault verify does not pass on the grown vault" >&2
fi

# Serves two vaults (small and large) and runs scale.py against them.
pids=()
stop_servers() {
  for p in "${pids[@]}"; do kill -INT "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  pids=()
  rm -f "$tmp"/*.out
}
compare() {
  declare -A ports
  local name
  for name in small large; do
    local location=$1
    shift
    "$vorpdi" serve --vault "$location" --listen 127.0.0.1:0 >"$tmp/$name.out" &
    pids+=($!)
    for _ in $(seq 100); do
      ports[$name]=$(sed -n 's#.*listening on http://127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$tmp/$name.out")
      [[ -n "${ports[$name]}" ]] && break
      sleep 0.1
    done
    [[ -n "${ports[$name]}" ]] || { echo "run-serve-scale: the $name server did not start" >&2; exit 1; }
  done
  python3 "$root/bench/serve/scale.py" "${ports[small]}" "${ports[large]}" "$rounds"
  stop_servers
}
pg=""
trap 'stop_servers; [[ -z "$pg" ]] || bash "$root/scripts/start-postgres.sh" --stop "$pg"' EXIT

echo "folder vaults (SQLite index)"
compare "$tmp/small" "$tmp/large"

# VOR_BENCH_PG=1: the same answers of two server vaults, in a throwaway
# PostgreSQL server (scripts/start-postgres.sh): the small vault copied in
# twice (vorpdi vault copy), one copy grown by bench/serve/grow-pg-vault.sql.
if [[ "${VOR_BENCH_PG:-0}" = 1 ]]; then
  pg="$tmp/pg"
  bash "$root/scripts/start-postgres.sh" --stop "$pg"
  started=$(VOR_PG_FSYNC=off bash "$root/scripts/start-postgres.sh" "$pg")
  { read -r uri; read -r passfile; } <<<"$started"
  export "${passfile?}"
  base=${uri%/*}
  psql -q "$uri" -c "CREATE DATABASE scale_small" -c "CREATE DATABASE scale_large"
  for name in small large; do
    "$vorpdi" vault copy --from "$tmp/small" --to "$base/scale_$name" >/dev/null
  done
  psql -q "$base/scale_large" -v target="$items" -f "$root/bench/serve/grow-pg-vault.sql" >/dev/null
  echo "server vaults (PostgreSQL)"
  compare "$base/scale_small" "$base/scale_large"
fi
