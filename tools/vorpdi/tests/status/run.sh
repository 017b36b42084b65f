#!/usr/bin/env bash
# run.sh TOOL EXPECTED WORKDIR BEFORE AFTER ARGS...
# Writes a small workspace in WORKDIR, runs the shell commands BEFORE in it,
# then runs vorpdi with ARGS. When AFTER is not empty, vorpdi gets --wait and
# AFTER runs once its session is open, so that files change behind the
# session's back. The exit code, stdout and stderr (the workspace's path
# written WORKSPACE) are compared with EXPECTED, or written to it when
# VORPDI_UPDATE_GOLDEN=1; a differing output is left in WORKDIR.actual.
set -euo pipefail
tool=$1 expected=$2 work=$3 before=$4 after=$5
shift 5
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# top places sub and near and links to ctx; sub places deep; old records the
# version that wrote it. Every document at one time; the previews of top and
# sub 100 s and 50 s later.
part() { printf '{"format": 1, "type": "VORPart"%s}\n' "$2" >"$1.vorpart"; }
part deep ""
part near ""
part ctx ""
part old ', "minimalVersion": "BRASKV5R19"'
cat >sub.vorproduct <<'JSON'
{"format": 1, "type": "VORProduct",
 "product": {"instances": [{"name": "D.1", "reference": "deep.vorpart"}]}}
JSON
cat >top.vorproduct <<'JSON'
{"format": 1, "type": "VORProduct",
 "product": {"instances": [{"name": "S.1", "reference": "sub.vorproduct"},
                           {"name": "N.1", "reference": "near.vorpart"}]},
 "links": [{"name": "Ctx", "type": "Contextual", "target": "ctx.vorpart"}]}
JSON
echo preview >top.vorproduct.png
echo preview >sub.vorproduct.png
touch -d @1700000000 deep.vorpart near.vorpart ctx.vorpart old.vorpart sub.vorproduct top.vorproduct
touch -d @1700000100 top.vorproduct.png
touch -d @1700000050 sub.vorproduct.png

eval "$before"
rc=0
if [ -n "$after" ]; then
  mkfifo in
  "$tool" "$@" --wait <in >out 2>err &
  pid=$!
  exec 3>in
  until grep -q "session open" err 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.02
  done
  eval "$after"
  echo >&3
  exec 3>&-
  wait "$pid" || rc=$?
else
  "$tool" "$@" >out 2>err || rc=$?
fi
actual=$({
  echo "exit $rc"
  echo "--- stdout"
  cat out
  echo "--- stderr"
  cat err
} | sed "s|$work|WORKSPACE|g")

if [ "${VORPDI_UPDATE_GOLDEN:-}" = 1 ]; then
  printf '%s\n' "$actual" >"$expected"
  exit 0
fi
if [ "$actual" != "$(cat "$expected")" ]; then
  # The actual output stays in the build folder, beside the workspace.
  written="$work.actual"
  printf '%s\n' "$actual" >"$written"
  echo "vorpdi $*: output differs from $expected (written to $written; diff them)" >&2
  diff "$expected" "$written" >&2 || true
  exit 1
fi
