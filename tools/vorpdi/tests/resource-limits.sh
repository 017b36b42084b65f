#!/usr/bin/env bash
# Structures and limits past what a counter or the process may hold, on
# fixtures generated here: totals are printed exactly or refused by name,
# never wrapped; a file-size limit makes a save fail cleanly.
#   resource-limits.sh VORPDI WORK_DIR
set -uo pipefail
vorpdi=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
source "${BASH_SOURCE%/*}/steps.sh"

# A chain of LEVELS products, each placing the next COUNT times, the last
# placing the part COUNT times: the part's total is COUNT^LEVELS.
chain() {
  local levels=$1 count=$2 folder=$3
  mkdir -p "$folder"
  echo '{ "format": 1, "type": "VORPart" }' >"$folder/leaf.vorpart"
  for ((i = 0; i < levels; i++)); do
    local next="l$((i + 1)).vorproduct"
    [ $((i + 1)) = "$levels" ] && next=leaf.vorpart
    {
      printf '{ "format": 1, "type": "VORProduct", "product": { "name": "L%d", "instances": [' "$i"
      for ((k = 1; k <= count; k++)); do
        [ "$k" -gt 1 ] && printf ','
        printf '{ "name": "I.%d", "reference": "%s" }' "$k" "$next"
      done
      printf '] } }\n'
    } >"$folder/l$i.vorproduct"
  done
}

# levels count: expected exit, and the total printed or the refusal.
while read -r levels count code expected; do
  folder="chain-$levels-$count"
  chain "$levels" "$count" "$folder"
  out=$("$vorpdi" bom --flatten --format csv "$folder/l0.vorproduct" 2>&1)
  got=$?
  if [ "$got" != "$code" ] || ! grep -Eq -- "$expected" <<<"$out"; then
    fail "bom --flatten of $levels levels of $count (exit $got, expected $code; /$expected/)"
    echo "$out" | tail -3 | sed 's/^/    /'
  fi
  grep -Eq -- '-[0-9]{5,}' <<<"$out" && fail "$levels levels of $count: a negative total"
done <<'EOF'
62 2 0 ,4611686018427387904
63 2 1 leaf.vorpart: its total quantity is past 9223372036854775807
64 2 1 l63.vorproduct: its total quantity is past 9223372036854775807
65 2 1 l63.vorproduct: its total quantity is past 9223372036854775807
6 1000 0 ,1000000000000000000
7 1000 1 leaf.vorpart: its total quantity is past 9223372036854775807
EOF

# Under a file-size limit a save fails with the writer's words, keeps the
# document as it was and leaves no temporary file.
chain 1 4000 big
cp big/l0.vorproduct big-before
out=$(ulimit -f 100 && "$vorpdi" save --all big/l0.vorproduct 2>&1)
got=$?
[ "$got" = 1 ] || fail "save under a file-size limit: exit $got, expected 1"
grep -q "the file is too large for the system's limit" <<<"$out" ||
  fail "save under a file-size limit did not say why: $out"
cmp -s big/l0.vorproduct big-before || fail "save under a file-size limit changed the document"
leftover=$(find big -name '.*' -type f)
[ -z "$leftover" ] || fail "save under a file-size limit left $leftover"

# A part whose name is 253 bytes (a name may have 255): it checks in, but its
# preview "<name>.png" cannot be named, so it goes in without one, saying why;
# --require-previews refuses it as before.
mkdir -p long
long=$(printf 'p%.0s' $(seq 245)).vorpart
echo '{ "format": 1, "type": "VORPart" }' >"long/$long"
out=$(cd long && VOR_USER=alice "$vorpdi" checkin --vault ../long-vault-strict --require-previews "$long" 2>&1)
got=$?
[ "$got" = 1 ] || fail "check-in of a 253-byte name with --require-previews: exit $got, expected 1"
grep -q "its file name would be 257 bytes" <<<"$out" ||
  fail "the refusal of a 253-byte name's preview did not say why: $out"
out=$(cd long && VOR_USER=alice "$vorpdi" checkin --vault ../long-vault "$long" 2>&1)
got=$?
[ "$got" = 0 ] || fail "check-in of a 253-byte name: exit $got, expected 0: $out"
grep -q "no png preview: its file name would be 257 bytes, past the 255 a file name may have" <<<"$out" ||
  fail "check-in of a 253-byte name did not warn of its preview: $out"
grep -q "revision 1" <<<"$out" || fail "check-in of a 253-byte name stored nothing: $out"

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "all steps passed"
