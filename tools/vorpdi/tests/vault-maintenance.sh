#!/usr/bin/env bash
# The upkeep of a vault: verify, gc, export, import.
#   vault-maintenance.sh VORPDI VORPDI_GEN EXAMPLE_DIR WORK_DIR
set -uo pipefail
vorpdi=$1 gen=$2 example=$3 work=$4
source "${BASH_SOURCE%/*}/steps.sh"
example_workspace

step 2 "vault: no subcommand given" -- vault --vault ../vault
step 2 "unknown subcommand 'fsck'" -- vault fsck --vault ../vault
step 2 "vault export: expected FILE.tar, got 0 arguments" -- vault export --vault ../vault
step 2 "--dry-run is an option of vault gc" -- vault verify --dry-run --vault ../vault
step 1 "no such vault folder" -- vault verify --vault ../vault
step 0 "checkin: .*stored" -- checkin --vault ../vault assembly.vorproduct assembly.vordrawing
step 0 "vault verify: 19 rows name stored files, 19 stored files in the store: all sound" \
  -- vault verify --vault ../vault
step 0 '"ok": true' -- vault verify --format json --vault ../vault
step 0 "vault gc: nothing to remove" -- vault gc --vault ../vault

# The round trip: the archive read into a new vault gives the same answers.
step 0 "vault export: 9 items, 9 revisions, 19 stored files written to ../vault.tar" \
  -- vault export --vault ../vault ../vault.tar
step 0 "vault import: 9 items, 9 revisions, 19 stored files read from ../vault.tar" \
  -- vault import --vault ../copy ../vault.tar
step 0 "all sound" -- vault verify --vault ../copy
for item in piston assembly crankshaft envelope; do
  a=$("$vorpdi" log --format json --vault ../vault "$item" 2>&1)
  b=$("$vorpdi" log --format json --vault ../copy "$item" 2>&1)
  check '[ "$a" = "$b" ]' "log of $item differs after the round trip"
done
step 1 "already holds items .*nothing was imported" -- vault import --vault ../copy ../vault.tar
# An archive damaged inside a stored file: refused, the new vault stays empty.
cp ../vault.tar ../damaged.tar
offset=$(grep -abo 'store/' ../damaged.tar | tail -1 | cut -d: -f1)
printf 'X' | dd of=../damaged.tar bs=1 seek=$((offset + 512)) conv=notrunc status=none
step 1 "damaged \(its content does not match its name\); nothing was imported" \
  -- vault import --vault ../broken ../damaged.tar
check '[ -z "$(find ../broken/store -type f 2>/dev/null)" ]' "a refused import left stored files"
step 0 "all sound" -- vault verify --vault ../broken
step 1 "not a tar archive" -- vault import --vault ../broken assembly.vorproduct

# A vault damaged on purpose: one stored file changed, one removed, one that
# no row names (left by a run that died), one stray temporary file.
files=($(find ../vault/store -type f | sort))
chmod u+w "${files[0]}" "${files[1]}"
printf 'changed' >"${files[0]}"
rm -f "${files[1]}"
mkdir -p ../vault/store/ab
printf 'left' >../vault/store/ab/ab$(printf '0%.0s' {1..62})
printf 'tmp' >../vault/store/ab/.tmp-write
step 1 "damaged +store/.*revision [0-9]" -- vault verify --vault ../vault
step 1 "missing +store/" -- vault verify --vault ../vault
step 1 "vault verify: .*1 damaged, 2 left over, 1 missing" -- vault verify --vault ../vault
step 1 '"kind": "missing"' -- vault verify --format json --vault ../vault
step 1 "the vault is damaged \(4 problems\)" -- vault verify --vault ../vault
step 0 "vault gc: 2 stored files would be removed" -- vault gc --dry-run --vault ../vault
check '[ -e ../vault/store/ab/.tmp-write ]' "gc --dry-run removed a file"
step 0 "removed +store/ab/ab0+ " -- vault gc --vault ../vault
check '[ ! -e ../vault/store/ab/.tmp-write ]' "gc left a stray temporary file"
step 1 "vault verify: .*1 damaged, 1 missing$" -- vault verify --vault ../vault
step 1 "cannot be read|damaged" -- vault export --vault ../vault ../again.tar
check '[ ! -e ../again.tar ]' "a failed export left an archive"

# A product whose picture cannot be made: checked in with a warning, or
# refused with --require-previews.
mkdir -p ../far
printf '{"format":1,"type":"VORPart","uuid":"1b4e28ba-2fa1-41d2-883f-0016d3cca427","product":{"name":"block","uuid":"1b4e28ba-2fa1-41d2-883f-0016d3cca428"},"geometry":{"shapes":[{"shape":"box","size":[1,1,1]}]}}' >../far/block.vorpart
printf '{"format":1,"type":"VORProduct","uuid":"1b4e28ba-2fa1-41d2-883f-0016d3cca429","product":{"name":"far","uuid":"1b4e28ba-2fa1-41d2-883f-0016d3cca42a","instances":[{"name":"F.1","reference":"block.vorpart","position":[1,0,0,0,1,0,0,0,1,0,0,1e300]}]}}' >../far/far.vorproduct
step 1 "its png preview cannot be made \(.*farther than 1e12 mm.*\), nothing was checked in" \
  -- checkin --require-previews --vault ../farvault ../far/far.vorproduct
step 2 "--require-previews is an option of the checkin command" -- checkout --require-previews --vault ../farvault ../far/far.vorproduct
step 0 "warning: .*far.vorproduct: no png preview: .*farther than 1e12 mm.*; checked in without it" \
  -- checkin --vault ../farvault ../far/far.vorproduct
step 0 "revision 1 .*\(no png preview: .*farther than 1e12 mm" -- log --vault ../farvault far

# gc while a check-in runs in another process: it waits for the check-in's
# change and never removes what the check-in stores.
"$gen" --out ../big --instances 2000 >/dev/null
( cd ../big && "$vorpdi" checkin --vault ../bigvault root.vorproduct >../checkin.out 2>&1; echo $? >../checkin.rc ) &
checkin=$!
for _ in $(seq 1 200); do
  [ -e ../bigvault/index.sqlite ] && break
  sleep 0.02
done
runs=0
while kill -0 $checkin 2>/dev/null; do
  "$vorpdi" vault gc --vault ../bigvault >>../gc.out 2>&1 || true
  runs=$((runs + 1))
done
wait $checkin
check '[ "$(cat ../checkin.rc)" = 0 ]' "the check-in beside gc failed: $(tail -1 ../checkin.out)"
check '! grep -q "removed " ../gc.out' "gc removed a file of a running check-in: $(grep removed ../gc.out | head -1)"
step 0 "all sound" -- vault verify --vault ../bigvault
"$vorpdi" vault gc --vault ../bigvault >/dev/null

[ "$failures" = 0 ] || { echo "$failures step(s) failed"; exit 1; }
echo "all steps passed ($runs gc runs beside the check-in)"
