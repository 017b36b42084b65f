#!/usr/bin/env bash
# The vault's questions (vault list/show/log, where-used, diff, tree and bom
# of stored revisions) on a vault built from a copy of the bundled example by
# the README's walkthrough. Each SECTION writes a transcript (every command,
# its output and exit code; times, hashes and the work folder replaced by
# TIME, HASH and WORK) and compares it with expected/queries-SECTION.txt;
# VORPDI_UPDATE_GOLDEN=1 rewrites that file instead.
#   queries.sh VORPDI EXAMPLE_DIR WORK_DIR EXPECTED_DIR SECTION [VORPDI_GEN]
# (section "generated": a workspace of vorpdi-gen instead of the example)
set -uo pipefail
vorpdi=$1 example=$2 work=$3 expected=$4 section=$5 gen=${6:-}
source "${BASH_SOURCE%/*}/steps.sh"
example_workspace
quiet() { "$vorpdi" "$@" >/dev/null 2>&1 || { echo "setup failed: vorpdi $*"; exit 1; }; }

if [ "$section" = generated ]; then
  # A generated workspace in a vault of its own: its root, sub-products and shared parts.
  "$gen" --out "$work/gen" --instances 300 >/dev/null || { echo "setup failed: vorpdi-gen"; exit 1; }
  cd "$work/gen"
  quiet checkin --vault ../genvault root.vorproduct
  cd "$work/ws"
fi

# The walkthrough: two revisions of the assembly, the piston's revision 1 put
# back into the crankshaft, whose revision 3 places it; a washer more in the
# assembly's revision 3.
quiet checkin --vault ../vault assembly.vorproduct assembly.vordrawing
quiet checkout --vault ../vault piston.vorpart crankshaft.vorproduct assembly.vorproduct assembly.vordrawing
quiet checkin --vault ../vault --modified piston.vorpart assembly.vorproduct assembly.vordrawing
quiet checkout --vault ../vault crankshaft.vorproduct
quiet replace-rev --vault ../vault piston 1 assembly.vorproduct
quiet checkout --vault ../vault assembly.vorproduct
quiet insert --into assembly.vorproduct --save washer.vorpart
quiet checkin --vault ../vault assembly.vorproduct
VOR_USER=bob quiet checkout --vault ../vault bolt.vorpart
quiet release --vault ../vault housing.vorpart

transcript=$work/transcript.txt
: >"$transcript"
run() {
  {
    echo "\$ vorpdi $*"
    "$vorpdi" "$@" 2>&1
    echo "[exit $?]"
  } >>"$transcript"
}

normalise() {
  sed -E -e "s#$work#WORK#g" \
    -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/TIME/g' \
    -e 's/\b[0-9a-f]{64}\b/HASH/g' -e 's/\b[0-9a-f]{12}\b/HASH12/g'
}
# The same, its output sorted (for lines whose order depends on the clock).
runsorted() {
  {
    echo "\$ vorpdi $* | sort"
    "$vorpdi" "$@" 2>&1 | normalise | LC_ALL=C sort
    echo "[exit ${PIPESTATUS[0]}]"
  } >>"$transcript"
}

case $section in
vault)
  run vault list --vault ../vault
  run vault list --vault ../vault --state checked-out
  run vault list --vault ../vault --holder bob --format json
  run vault list --vault ../vault --match PIST
  run vault list --vault ../vault --match %
  run vault list --vault ../vault --match _
  run vault list --vault ../vault --type VORPart --sort id --limit 2 --offset 1
  run vault show --vault ../vault piston
  run vault show --vault ../vault --format json housing
  run vault log --vault ../vault --limit 6
  run vault log --vault ../vault --user bob --format json
  run vault log --vault ../vault --since 2999-01-01
  run vault log --vault ../vault --since 2999-01-01 --format json
  ;;
where-used)
  run where-used --vault ../vault piston
  run where-used --vault ../vault --all piston
  run where-used --vault ../vault --revision all --depth 2 bolt
  run where-used --vault ../vault --format json washer
  run where-used --vault ../vault assembly.vordrawing
  run where-used piston-rev1.vorpart assembly.vorproduct
  run where-used --format json --all bolt.vorpart assembly.vorproduct
  ;;
baseline)
  run tree --vault ../vault assembly@3
  run tree --vault ../vault --depth 1 --positions assembly@1
  run tree --vault ../vault --format json --depth 1 crankshaft@3
  run bom --vault ../vault assembly
  run bom --vault ../vault --flatten assembly@1
  run bom --vault ../vault --levels assembly@3
  run bom --vault ../vault --format csv assembly@3
  run bom --vault ../vault --format csv --levels crankshaft@1
  run bom --vault ../vault --format cyclonedx crankshaft@3
  ;;
diff)
  run diff --vault ../vault crankshaft@2 crankshaft@3
  run diff --vault ../vault crankshaft@3 crankshaft.vorproduct
  run diff --vault ../vault --depth 2 assembly@1 assembly@3
  run diff --vault ../vault --format json crankshaft@2 crankshaft@3
  run diff --vault ../vault assembly@3 assembly@3
  run diff housing.vorpart bolt.vorpart
  # One shape changed: only that shape is named.
  sed 's/"radius": 46/"radius": 44/' housing.vorpart >housing-bored.vorpart
  run diff housing.vorpart housing-bored.vorpart
  run diff crankshaft.vorproduct crankshaft.vorproduct
  ;;
errors)
  # Usage errors exit 2, an item or revision that does not exist 1 (diff: 2).
  run vault list
  run vault
  run vault lost --vault ../vault
  run vault show --vault ../vault
  run vault show --vault ../vault nothing
  run vault list --vault ../vault --since 2020-01-01
  run vault log --vault ../vault --since yesterday
  run vault list --vault ../vault --limit 0
  run vault list --vault ../vault --state shelved
  run where-used --vault ../vault nothing
  run where-used --vault ../vault --depth 0 piston
  run where-used --vault ../vault --revision some piston
  run where-used piston.vorpart
  run tree --vault ../vault assembly@x
  run tree --vault ../vault assembly@9
  run tree --vault ../vault nothing@1
  run bom --vault ../vault assembly@0
  run bom --vault ../vault --levels --format cyclonedx assembly
  run diff --vault ../vault assembly@1 assembly@9
  run diff --vault ../vault assembly@1
  run diff assembly.vorproduct nothing.vorproduct
  run diff assembly.vorproduct assembly@1
  ;;
damaged)
  # The stored file of the piston's revision 2 damaged: named, nothing half printed.
  hash=$(sqlite3 ../vault/index.sqlite "SELECT r.hash FROM revisions r JOIN items i ON i.id = r.item_id WHERE i.part_number = 'piston' AND r.number = 2")
  chmod u+w "../vault/store/${hash:0:2}/$hash"
  echo damaged >"../vault/store/${hash:0:2}/$hash"
  run bom --vault ../vault assembly@2
  run diff --vault ../vault piston@1 piston@2
  run diff --vault ../vault --format json --depth 2 crankshaft@1 crankshaft@2
  run tree --vault ../vault crankshaft@2
  ;;
upgrade)
  # An index written before the pointers and the log were kept: opened, it
  # gets both from the stored files and the revisions.
  sqlite3 ../vault/index.sqlite "DROP TABLE links; DROP TABLE operations; DELETE FROM meta WHERE key = 'links'"
  # (Depths that stay clear of revisions made within one second: the rows
  # read back take the revision a file had when its parent was stored.)
  run where-used --vault ../vault piston
  run tree --vault ../vault --depth 2 assembly@3
  runsorted vault log --vault ../vault
  run vault log --vault ../vault --format json --since 1970-01-02 --user bob
  sqlite3 ../vault/index.sqlite "SELECT key FROM meta WHERE key IN ('links', 'operations since') ORDER BY key" >>"$transcript"
  ;;
generated)
  cd "$work/gen"
  run vault list --vault ../genvault --limit 4 --sort id
  run vault list --vault ../genvault --match sub_ --format json --limit 1
  run where-used --vault ../genvault --all part_00007
  run tree --vault ../genvault --depth 1 root@1
  run bom --vault ../genvault --levels --format csv root
  run diff --vault ../genvault root@1 root.vorproduct
  run vault log --vault ../genvault --limit 2
  ;;
*)
  echo "unknown section $section"
  exit 2
  ;;
esac

normalise <"$transcript" >"$transcript.normal" && mv "$transcript.normal" "$transcript"
want=$expected/queries-$section.txt
if [ "${VORPDI_UPDATE_GOLDEN:-}" = 1 ]; then
  cp "$transcript" "$want"
  exit 0
fi
if ! diff -u "$want" "$transcript"; then
  echo "FAILED: the transcript differs from $want (written to $transcript)"
  exit 1
fi
