#!/usr/bin/env bash
# Check-ins that fail midway, on copies of the bundled example: what was
# rolled back is never reported as done, and a full device is said plainly.
#   vault-failures.sh VORPDI EXAMPLE_DIR WORK_DIR
set -uo pipefail
vorpdi=$1 example=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
export VOR_USER=alice
source "${BASH_SOURCE%/*}/steps.sh"
fresh() {
  rm -rf "${work:?}/ws" "$work/vault"
  cp -r "$example" "$work/ws"
  cd "$work/ws" || exit 1
}

# Two files, the second one's commit failing (the N-th checkpoint, found by
# trying): its lines are marked rolled back, and each file says whether it
# went in.
found=""
for n in $(seq 1 60); do
  fresh
  out=$(VOR_VAULT_FAULT=$n "$vorpdi" checkin --vault ../vault bolt.vorpart washer.vorpart 2>&1)
  if grep -q "bolt.vorpart: check-in done" <<<"$out" && grep -q "commit failed" <<<"$out"; then
    found=$n
    break
  fi
done
if [ -z "$found" ]; then
  fail "no checkpoint fails the second file's commit"
else
  grep -Eq "^  stored +bolt.vorpart +bolt revision 1$" <<<"$out" || fail "bolt.vorpart's line: $out"
  grep -Eq "^  stored +washer.vorpart +washer revision 1  \(rolled back\)$" <<<"$out" ||
    fail "washer.vorpart's line is not marked rolled back: $out"
  grep -q "washer.vorpart: check-in failed, rolled back: nothing of it is kept" <<<"$out" ||
    fail "washer.vorpart is not said to be out of the vault: $out"
  log=$("$vorpdi" log --vault ../vault washer 2>&1)
  grep -q "revision 1" <<<"$log" && fail "washer.vorpart has a revision after the rollback: $log"
  fresh
  json=$(VOR_VAULT_FAULT=$found "$vorpdi" checkin --format json --vault ../vault \
    bolt.vorpart washer.vorpart 2>/dev/null)
  grep -q '"rolledBack": true' <<<"$json" || fail "the JSON does not mark the rollback: $json"
fi

# Rows forged past the range of a revision and of a time: read as naming no
# revision and no date, and nothing is done on them.
fresh
"$vorpdi" checkin --vault ../vault bolt.vorpart >/dev/null 2>&1 || fail "the check-in for the forged rows failed"
python3 - ../vault/index.sqlite <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("UPDATE revisions SET number = 4294967296, created_at = 9223372036854775807")
db.commit()
PY
out=$("$vorpdi" log --vault ../vault bolt 2>&1)
grep -q "revision (a number past the range)  (a time past the calendar: 9223372036854775807 s)" <<<"$out" ||
  fail "the forged row is shown as a revision and a date: $out"
grep -Eq -- "-2147483648|-01-00" <<<"$out" && fail "the forged row reads as a wrapped number or date: $out"
out=$("$vorpdi" release --vault ../vault bolt.vorpart 2>&1)
code=$?
[ "$code" = 1 ] || fail "release of a forged revision: exit $code"
grep -q "past the range of a revision (a forged or damaged row); refused" <<<"$out" ||
  fail "release of a forged revision is not refused: $out"

# A full device: SQLite's "disk I/O error" / "database or disk is full" read
# as what they are. Needs a small file system of its own (root may mount one).
small="$work/small"
mkdir -p "$small"
if mount -t tmpfs -o size=500k tmpfs "$small" 2>/dev/null; then
  trap 'umount "$small" 2>/dev/null' EXIT
  fresh
  "$vorpdi" checkin --vault "$small/vault" bolt.vorpart washer.vorpart >/dev/null 2>&1 ||
    fail "the check-in onto the small device failed"
  dd if=/dev/zero of="$small/fill" bs=4k 2>/dev/null
  out=$("$vorpdi" checkout --vault "$small/vault" bolt.vorpart 2>&1)
  grep -q "no space left on the device ($small/vault)" <<<"$out" ||
    fail "a full device is not said plainly: $out"
  rm -f "$small/fill"
  out=$("$vorpdi" log --vault "$small/vault" bolt 2>&1)
  grep -q "checked in" <<<"$out" || fail "the vault is not as it was: $out"
  umount "$small"
  trap - EXIT
else
  echo "no small file system can be mounted here: the full-device case is not run"
fi

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "all steps passed"
