#!/usr/bin/env bash
# The PDM commands of vorpdi on a copy of the bundled example, as the README's
# walkthrough runs them. Each step checks the exit code and what is printed.
#   pdm-walkthrough.sh VORPDI EXAMPLE_DIR WORK_DIR
set -uo pipefail
vorpdi=$1 example=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
cp -r "$example" "$work/ws"
cd "$work/ws"
export VOR_USER=alice
failures=0

# step EXPECTED_EXIT PATTERN -- vorpdi args...: the output (stdout and stderr)
# must match the extended regular expression PATTERN.
step() {
  local code=$1 pattern=$2
  shift 3
  local out
  out=$("$vorpdi" "$@" 2>&1)
  local got=$?
  if [ "$got" != "$code" ] || ! grep -Eq -- "$pattern" <<<"$out"; then
    echo "FAILED: vorpdi $* (exit $got, expected $code; expected /$pattern/)"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}
# no PATTERN: the output must not match it.
nostep() {
  local pattern=$1
  shift 2
  local out
  out=$("$vorpdi" "$@" 2>&1)
  if grep -Eq -- "$pattern" <<<"$out"; then
    echo "FAILED: vorpdi $*: /$pattern/ should not be printed"
    echo "$out" | sed 's/^/    /'
    failures=$((failures + 1))
  fi
}

step 1 "needs a vault folder" -- checkin assembly.vorproduct
step 0 "stored +piston.vorpart +piston revision 1" -- checkin --vault ../vault assembly.vorproduct
step 0 "checkin: .*stored" -- checkin --vault ../vault assembly.vordrawing
step 0 "revision 1 .* alice +piston.vorpart" -- log --vault ../vault piston
step 0 "checkout: 1 checked out" -- checkout --vault ../vault piston.vorpart
step 1 "check-out refused: the item is checked out" -- checkout --vault ../vault piston.vorpart
step 0 "undo-checkout: 1 kept" -- undo-checkout --vault ../vault piston.vorpart
step 1 "undo check-out refused: the item is checked in \(PDM state 1\)" -- undo-checkout --vault ../vault piston.vorpart
step 1 "new revision refused" -- revise --vault ../vault piston.vorpart
step 1 "no such item in the vault" -- log --vault ../vault nothing
step 0 '"stateName": "checked in"' -- log --format json --vault ../vault crankshaft
# Read-only bits: the owner's write bit (root may write whatever the bits say).
writable() { [ "$(stat -c %A "$1" | cut -c3)" = w ]; }
writable piston.vorpart && { echo "FAILED: piston.vorpart is writable while checked in"; failures=$((failures + 1)); }

# The example's vault file is imported once into the folder "vault" beside it.
step 0 "vault.json: vault file imported into the vault index of .*/ws/vault \(5 items added\)" -- log --vault vault.json ASM-1000
nostep "imported" -- log --vault vault.json ASM-1000
step 0 "ASM-1000 +VORProduct +checked in" -- log --vault vault ASM-1000
step 0 "pdm:-1" -- tree --depth 0 --vault vault.json crankshaft.vorproduct

exit $((failures > 0))
