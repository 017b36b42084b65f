#!/usr/bin/env bash
# What a careless user or an attacker does to a workspace, on copies of the
# bundled example: each run must refuse or report, and leave no work lost and
# no document that cannot be opened again.
#   workspace-safety.sh VORPDI EXAMPLE_DIR WORK_DIR
set -uo pipefail
vorpdi=$1 example=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
export VOR_USER=alice
source "${BASH_SOURCE%/*}/steps.sh"
# A fresh copy of the example in $work/$1, made the working folder.
fresh() {
  chmod -R u+w "$work/$1" 2>/dev/null
  rm -rf "${work:?}/$1"
  cp -r "$example" "$work/$1"
  cd "$work/$1" || exit 1
}
# run EXPECTED_EXIT PATTERN vorpdi-args...: exit code and output (both streams).
run() {
  local code=$1 pattern=$2
  shift 2
  out=$("$vorpdi" "$@" 2>&1)
  local got=$?
  if [ "$got" != "$code" ] || ! grep -Eq -- "$pattern" <<<"$out"; then
    fail "vorpdi $* (exit $got, expected $code; expected /$pattern/)"
    echo "$out" | head -20 | sed 's/^/    /'
  fi
}
# The products still open.
opens() {
  for file in "$@"; do
    "$vorpdi" tree "$file" >/dev/null 2>&1 || fail "$file can no longer be opened ($(pwd))"
  done
}

# A checked-in file edited behind the vault's back (its mode changed, as root
# or a share would) is not overwritten by a check-out, alone or propagated.
fresh checkout
run 0 "stored" checkin --vault ../vault-checkout assembly.vorproduct
chmod u+w bolt.vorpart
sed -i 's/"#3a3f44"/"#ff0000"/' bolt.vorpart
cp bolt.vorpart ../bolt-edited
for args in "bolt.vorpart" "--propagate assembly.vorproduct"; do
  # shellcheck disable=SC2086
  run 1 "bolt.vorpart \(bolt\): check-out refused: the file differs from bolt revision 1" \
    checkout --vault ../vault-checkout $args
  cmp -s bolt.vorpart ../bolt-edited || fail "checkout $args overwrote the edited bolt.vorpart"
done
run 2 "--discard-changes is an option of the checkout command" \
  undo-checkout --discard-changes --vault ../vault-checkout bolt.vorpart
run 0 "discarded +bolt.vorpart +changes of the file \(since bolt revision 1\)" \
  checkout --discard-changes --vault ../vault-checkout bolt.vorpart
grep -q '"#ff0000"' bolt.vorpart && fail "checkout --discard-changes kept the edit"

# replace-rev never goes over a file of the revision's name that is not that
# revision: the user's own piston-rev1.vorpart stays as it is.
fresh replace-rev
run 0 "stored" checkin --vault ../vault-rev assembly.vorproduct
run 0 "checked out" checkout --vault ../vault-rev piston.vorpart crankshaft.vorproduct
sed -i 's/"name": "Piston"/"name": "Piston-B"/' piston.vorpart
run 0 "piston revision 2" checkin --vault ../vault-rev assembly.vorproduct
run 0 "checked out" checkout --vault ../vault-rev crankshaft.vorproduct
echo "my own notes" >piston-rev1.vorpart
cp crankshaft.vorproduct ../crankshaft-before
run 1 "piston-rev1.vorpart: replace revision refused: the file exists and is not piston revision 1" \
  replace-rev --vault ../vault-rev piston 1 assembly.vorproduct
[ "$(cat piston-rev1.vorpart)" = "my own notes" ] || fail "replace-rev went over piston-rev1.vorpart"
cmp -s crankshaft.vorproduct ../crankshaft-before || fail "replace-rev changed the crankshaft"

# A name with a control character is refused before anything is written, by
# each command that would write it into the documents that point at it.
for char in $'\t' $'\n' $'\r' $'\x01' $'\x7f'; do
  name="piston${char}B.vorpart"
  shown=$(printf '%q' "$char")
  fresh "names"
  cp crankshaft.vorproduct ../crankshaft-before
  run 1 "holds a control character" save --rename "piston.vorpart=$name" assembly.vorproduct
  [ -e "$name" ] && fail "save --rename wrote a file named with $shown"
  cmp -s crankshaft.vorproduct ../crankshaft-before || fail "save --rename ($shown) changed the crankshaft"
  cp piston.vorpart rev.vorpart
  printf '{"format": 1, "files": [{"path": "piston.vorpart", "uuid": "", "move": 1, "access": 0, "revision": "rev.vorpart", "destination": "%s"}]}' \
    "$(printf '%s' "$name" | sed 's/\t/\\t/; s/\r/\\r/; s/\x01/\\u0001/; s/\x7f/\\u007f/' | sed -z 's/\n/\\n/')" >plan.json
  run 1 "files\[0\]\.destination: holds a control character" replace plan.json assembly.vorproduct
  [ -e "$name" ] && fail "replace wrote a destination named with $shown"
  cp washer.vorpart "$name"
  run 1 "holds a control character" insert --save --into crankshaft.vorproduct "$name"
  cmp -s crankshaft.vorproduct ../crankshaft-before || fail "insert --save ($shown) changed the crankshaft"
  opens assembly.vorproduct crankshaft.vorproduct
done

# A plan that removes a file a staying product still places: the document is
# kept loaded, the dry run and the run name who points at it, and the run
# fails unless forced.
plan='{"format": 1, "files": [{"path": "bolt.vorpart", "uuid": "", "move": 2, "access": 0}]}'
fresh leaving
echo "$plan" >plan.json
run 0 "assembly.vorproduct -> bolt.vorpart" replace plan.json --dry-run assembly.vorproduct
run 0 "would leave the workspace missing files that staying documents need" \
  replace plan.json --dry-run assembly.vorproduct
run 0 '"wouldLeaveMissing": true' replace plan.json --dry-run --format json assembly.vorproduct
run 1 "^  assembly.vorproduct -> bolt.vorpart$" replace plan.json assembly.vorproduct
for line in "staying documents that point at a file that left:" "^  bolt.vorpart$" \
  "the workspace misses files that staying documents need"; do
  grep -Eq -- "$line" <<<"$out" || fail "the run did not say /$line/"
done
fresh leaving
echo "$plan" >plan.json
run 0 "^done$" replace plan.json --force assembly.vorproduct
# Removing a file that no staying document needs is done as before.
fresh leaving
echo '{"format": 1, "files": [{"path": "envelope.cgr", "uuid": "", "move": 2, "access": 0}]}' >plan.json
run 0 "^done$" replace plan.json crankshaft.vorproduct

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "all steps passed"
