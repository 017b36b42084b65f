#!/usr/bin/env bash
# The PDM commands of vorpdi on a copy of the bundled example, as the README's
# walkthrough runs them. Each step checks the exit code and what is printed.
#   pdm-walkthrough.sh VORPDI EXAMPLE_DIR WORK_DIR
set -uo pipefail
vorpdi=$1 example=$2 work=$3
source "${BASH_SOURCE%/*}/steps.sh"
example_workspace

step 2 "^vorpdi: checkin: --vault DIR is required; see .vorpdi checkin --help.$" -- checkin assembly.vorproduct
step 1 "no such vault folder \(vorpdi checkin makes one\)" -- checkout --vault ../nothing piston.vorpart
step 1 "no such vault file" -- tree --vault ../nothing.json piston.vorpart
[ -e ../nothing ] || [ -e ../nothing.json ] && fail "a mistyped vault was made"
step 0 "stored +piston.vorpart +piston revision 1" -- checkin --vault ../vault assembly.vorproduct
step 0 "checkin: .*stored" -- checkin --vault ../vault assembly.vordrawing
step 0 "revision 1 .* alice +piston.vorpart" -- log --vault ../vault piston
step 0 "checkout: 1 checked out" -- checkout --vault ../vault piston.vorpart
step 1 "check-out refused: the item is checked out" -- checkout --vault ../vault piston.vorpart
VOR_USER=bob step 1 "check-out refused: the item is checked out by alice \(PDM state 2\)" -- checkout --vault ../vault piston.vorpart
# A refused undo (the changed file's document is locked) reports nothing as done.
echo " " >>piston.vorpart
step 1 "cannot be unloaded, nothing was changed" -- undo-checkout --vault ../vault --locked piston.vorpart piston.vorpart
nostep "back in the workspace|discarded|checked in" -- undo-checkout --vault ../vault --format json --locked piston.vorpart piston.vorpart
step 0 "undo-checkout: 1 checked in" -- undo-checkout --vault ../vault piston.vorpart
# A checked-in part with edits of its own is refused for them.
step 1 "check-in refused: the item is checked in \(PDM state 1\); it carries unsaved edits: check it out first" -- checkin --vault ../vault --modified washer.vorpart washer.vorpart
step 1 "undo check-out refused: the item is checked in \(PDM state 1\)" -- undo-checkout --vault ../vault piston.vorpart
step 1 "new revision refused" -- revise --vault ../vault piston.vorpart
# Released, an item is not checked out; a new revision checks it out again.
step 0 "released +housing.vorpart +housing revision 1" -- release --vault ../vault housing.vorpart
step 1 "check-out refused: the item is released \(PDM state 3\)" -- checkout --vault ../vault housing.vorpart
step 0 "its next check-in makes revision 2" -- revise --vault ../vault housing.vorpart
step 0 "housing +VORPart +checked out by alice" -- log --vault ../vault housing
step 1 "no such item in the vault" -- log --vault ../vault nothing
step 0 '"stateName": "checked in"' -- log --format json --vault ../vault crankshaft
# The README's walkthrough: the assembly and its drawing into the vault...
rm -rf ../vault2
step 0 "checkin: .*16 preview.*17 stored|checkin: .*stored" -- checkin --vault ../vault2 assembly.vordrawing
ls assembly.vordrawing_Sheet_1.pdf assembly.vordrawing_Sheet_2.pdf >/dev/null || fail "no PDF per sheet"
# ...a change of the piston needs what points at it checked out...
step 1 "it must be saved because a file it points at changed: check it out first" -- checkin --vault ../vault2 --modified piston.vorpart assembly.vorproduct
step 0 "checkout: 4 checked out" -- checkout --vault ../vault2 piston.vorpart crankshaft.vorproduct assembly.vorproduct assembly.vordrawing
step 0 "stored +piston.vorpart +piston revision 2" -- checkin --vault ../vault2 --modified piston.vorpart assembly.vorproduct assembly.vordrawing
step 0 "revision 2 .*piston.vorpart.png" -- log --vault ../vault2 piston
step 0 "^bolt .*\n  revision 1 |bolt  VORPart  checked in" -- log --vault ../vault2 bolt
# ...and revision 1 of the piston back into the crankshaft, which must be checked out.
step 1 "replace revision refused: the item is checked in" -- replace-rev --vault ../vault2 piston 1 assembly.vorproduct
step 0 "checkout: 1 checked out" -- checkout --vault ../vault2 crankshaft.vorproduct
step 0 "re-routed +crankshaft.vorproduct +piston.vorpart -> piston-rev1.vorpart" -- replace-rev --vault ../vault2 piston 1 assembly.vorproduct
grep -q '"reference": "piston-rev1.vorpart"' crankshaft.vorproduct || fail "the crankshaft does not place revision 1"
step 0 "stored +crankshaft.vorproduct +crankshaft revision 3" -- checkin --vault ../vault2 assembly.vorproduct
# A copy of this workspace into a new vault: the drawing reaches piston.vorpart,
# the crankshaft piston-rev1.vorpart, both with the piston's UUID. Refused
# before anything changes, naming both files.
mkdir -p ../twins && cp -r . ../twins/
(
  cd ../twins || exit 1
  step 1 "piston.vorpart and piston-rev1.vorpart carry the same UUID [0-9a-f-]+; one item cannot have two files in one check-in" -- checkin --vault ../vault-twins assembly.vordrawing
  [ -z "$(find ../vault-twins/store -type f 2>/dev/null)" ] || fail "the refused check-in stored files"
  exit $((failures > 0))
) || failures=$((failures + 1))
# A locked document cannot be unloaded: the undo check-out changes nothing.
# --quiet: the summary line alone, no line per file.
out=$("$vorpdi" checkout --quiet --vault ../vault2 bolt.vorpart 2>&1)
[ "$out" = "checkout: 1 checked out" ] ||
  { echo "FAILED: checkout --quiet printed:"; echo "$out" | sed 's/^/    /'; failures=$((failures + 1)); }
echo " " >> bolt.vorpart
step 1 "cannot be unloaded, nothing was changed: bolt.vorpart \(not unloadable, locked\)" -- undo-checkout --vault ../vault2 --locked bolt.vorpart bolt.vorpart
tail -c 2 bolt.vorpart | grep -q " " || fail "bolt.vorpart was changed"
step 0 "undo-checkout: 1 checked in" -- undo-checkout --vault ../vault2 bolt.vorpart

# A fault at the third step that changes the vault: the check-in fails and the
# index is as before.
before=$("$vorpdi" log --format json --vault ../vault2 crankshaft 2>&1)
step 0 "checkout: 1 checked out" -- checkout --vault ../vault2 crankshaft.vorproduct
out=$(VOR_VAULT_FAULT=3 "$vorpdi" checkin --vault ../vault2 --modified crankshaft.vorproduct crankshaft.vorproduct 2>&1)
if [ $? != 1 ] || ! grep -q "injected fault" <<<"$out"; then
  echo "FAILED: a check-in with VOR_VAULT_FAULT=3 did not fail: $out"; failures=$((failures + 1))
fi
after=$("$vorpdi" log --format json --vault ../vault2 crankshaft 2>&1)
[ "$before" = "$(sed 's/"checked out"/"checked in"/; s/"state": 2/"state": 1/; s/"checkedOutBy": "alice"/"checkedOutBy": ""/' <<<"$after")" ] ||
  fail "the faulty check-in changed the index"

# A check-out of the crankshaft and what it places keeps the file of revision 1
# of the piston, which the crankshaft points at on purpose.
step 0 "undo-checkout: 1 checked in" -- undo-checkout --vault ../vault2 crankshaft.vorproduct
rev1=$(cat piston-rev1.vorpart)
step 0 "kept +piston-rev1.vorpart +piston revision 1, chosen in place of the latest \(2\): not checked out" -- checkout --propagate --vault ../vault2 crankshaft.vorproduct
[ "$rev1" = "$(cat piston-rev1.vorpart)" ] || fail "check-out overwrote piston-rev1.vorpart"
step 1 "check-out refused: the file holds piston revision 1, not the latest \(2\)" -- checkout --vault ../vault2 piston-rev1.vorpart

# The piston alone, into a new vault: its contextual link takes the assembly
# along, which is opened for its picture.
mkdir -p ../alone && cp -r "$example"/. ../alone/
(
  cd ../alone || exit 1
  step 0 "stored +assembly.vorproduct +assembly revision 1" -- checkin --vault ../vault4 piston.vorpart
  exit $((failures > 0))
) || failures=$((failures + 1))

# Two runs at once on one new vault: the database makes one wait for the
# other; the second finds everything stored already.
mkdir -p ../both && cp -r "$example"/. ../both/
(cd ../both && "$vorpdi" checkin --vault ../vault3 assembly.vorproduct >../run1.txt 2>&1; echo $? >../run1.rc) &
(cd ../both && "$vorpdi" checkin --vault ../vault3 assembly.vorproduct >../run2.txt 2>&1; echo $? >../run2.rc) &
wait
if [ "$(cat ../run1.rc)$(cat ../run2.rc)" != 00 ]; then
  echo "FAILED: two check-ins at once:"; cat ../run1.txt ../run2.txt; failures=$((failures + 1))
fi
[ "$(cat ../run1.txt ../run2.txt | grep -c '  stored ')" = 8 ] ||
  { echo "FAILED: two check-ins at once stored other than 8 files"; cat ../run1.txt ../run2.txt; failures=$((failures + 1)); }

# Read-only bits: the owner's write bit (root may write whatever the bits say).
writable() { [ "$(stat -c %A "$1" | cut -c3)" = w ]; }
writable piston.vorpart && fail "piston.vorpart is writable while checked in"

# The example's vault file is imported once into the folder "vault" beside it.
step 0 "vault.json: vault file imported into the vault index of .*/ws/vault \(5 items added\)" -- log --vault vault.json ASM-1000
nostep "imported" -- log --vault vault.json ASM-1000
step 0 "ASM-1000 +VORProduct +checked in" -- log --vault vault ASM-1000
# housing.vorpart is checked out there, by nobody the vault file names: it can
# be checked in; the refusal of someone else's check-out always names them.
step 0 "PRT-1001 +VORPart +checked out +[0-9a-f]{8}-" -- log --vault vault PRT-1001
nostep "checked out by *$" -- checkin --vault vault housing.vorpart
step 0 "PRT-1001 +VORPart +checked in" -- log --vault vault PRT-1001
step 0 "pdm:-1" -- tree --depth 0 --vault vault.json crankshaft.vorproduct
# Once imported, every command given the vault file reads the vault folder,
# and knows its items by the names the tree shows.
step 0 "housing.vorpart +VORPart .* pdm:1$" -- tree --depth 0 --vault vault.json housing.vorpart
step 0 "PRT-1001 +VORPart +checked in" -- log --vault vault.json housing
step 0 "PRT-1001 +VORPart +checked in" -- log --vault vault.json a170b338

# Names with control characters stay on one line; an empty ITEM is a usage
# error; undoing a check-out says which work it throws away.
mkdir -p ../odd && cp "$example"/washer.vorpart "../odd/$(printf 'odd\nname.vorpart')"
(
  cd ../odd || exit 1
  odd=$(printf 'odd\nname.vorpart')
  step 0 "stored +odd\\\\nname.vorpart" -- checkin --vault ../vault-odd "$odd"
  step 0 "^odd\\\\nname  VORPart  checked in" -- log --vault ../vault-odd "$odd"
  step 0 "checked out" -- checkout --vault ../vault-odd "$odd"
  step 0 "discarded +odd\\\\nname.vorpart  unsaved edits" -- undo-checkout --vault ../vault-odd --modified "$odd" "$odd"
  step 2 "^vorpdi log: ITEM is empty" -- log --vault ../vault-odd ""
  step 2 "^vorpdi replace-rev: ITEM is empty" -- replace-rev --vault ../vault-odd "" 1 "$odd"
  exit $((failures > 0))
) || failures=$((failures + 1))

exit $((failures > 0))
