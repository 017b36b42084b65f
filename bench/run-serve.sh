#!/usr/bin/env bash
# The load of `vorpdi serve` (docs/performance.md): a workspace of 19 001
# files from vorpdi-gen checked into a vault, the server on a free port of
# 127.0.0.1, then 32 clients for 20 seconds (vor_serve_load). The server and
# the clients share the machine. VOR_BENCH_BUILD names the build folder
# (default build-bench), VOR_BENCH_TMP the folder for the vault (kept between
# runs: delete it to check in again).
#   bash bench/run-serve.sh [CLIENTS [SECONDS]]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VOR_BENCH_BUILD:-$root/build-bench}"
tmp="${VOR_BENCH_TMP:-$build/serve-load}"
clients=${1:-32} seconds=${2:-20}

source "$root/bench/build.sh"
bench_build "$root" "$build" "${JOBS:-4}" -DVOR_BUILD_BENCH=ON vorpdi vorpdi-gen vor_serve_load
vorpdi=$build/tools/vorpdi/vorpdi

if [[ ! -f "$tmp/vault/index.sqlite" ]]; then
  rm -rf "$tmp"
  mkdir -p "$tmp"
  "$build/tools/vorpdi-gen/vorpdi-gen" --out "$tmp/ws" --instances 1000000 >/dev/null
  echo "checking in $(find "$tmp/ws" -type f | wc -l) files..."
  start=$(date +%s)
  (cd "$tmp/ws" && VOR_USER=bench "$vorpdi" checkin --vault ../vault root.vorproduct >/dev/null)
  echo "checked in in $(($(date +%s) - start)) s"
fi

out=$(mktemp)
"$vorpdi" serve --vault "$tmp/vault" --listen 127.0.0.1:0 >"$out" &
server=$!
trap 'kill -INT $server 2>/dev/null || true; rm -f "$out"' EXIT
port=""
for _ in $(seq 100); do
  port=$(sed -n 's#.*listening on http://127\.0\.0\.1:\([0-9]*\)/.*#\1#p' "$out")
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || { echo "run-serve: the server did not start" >&2; exit 1; }
"$build/bench/serve/vor_serve_load" "$port" "$clients" "$seconds"
