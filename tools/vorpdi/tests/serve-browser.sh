#!/usr/bin/env bash
# The browser tests of `vorpdi serve` on the README walkthrough's vault:
# installs the distribution's chromium when it is missing and playwright-core
# (pinned, integrity checked), then runs serve-browser.mjs.
#   bash tools/vorpdi/tests/serve-browser.sh BUILD_DIR
# Screenshots: BUILD_DIR/serve-screenshots/.
set -euo pipefail
top=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
vorpdi=$build/tools/vorpdi/vorpdi
if ! command -v chromium >/dev/null 2>&1 && [ -z "${VOR_CHROMIUM:-}" ]; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq chromium
fi
bash "$top/scripts/fetch-playwright-core.sh"

# The walkthrough: the drawing (and all it reaches) checked in, then the
# piston changed and checked in with what points at it.
work=$build/serve-browser
rm -rf "$work"
mkdir -p "$work"
cp -r "$top/examples/workspace" "$work/ws"
(
  cd "$work/ws"
  export VOR_USER=alice
  "$vorpdi" checkin --vault ../vault assembly.vordrawing >/dev/null
  "$vorpdi" checkout --vault ../vault piston.vorpart crankshaft.vorproduct assembly.vorproduct \
    assembly.vordrawing >/dev/null
  "$vorpdi" checkin --vault ../vault --modified piston.vorpart assembly.vorproduct \
    assembly.vordrawing >/dev/null
)
node "$top/tools/vorpdi/tests/serve-browser.mjs" "$vorpdi" "$work/vault" \
  "$build/serve-screenshots" "$top/.cache/npm/playwright-core"
