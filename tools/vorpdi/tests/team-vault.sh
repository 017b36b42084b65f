#!/usr/bin/env bash
# The PDM commands on a server vault (VOR_PG_URI, a server of
# scripts/start-postgres.sh): a vault copied from a folder to the server and
# back, the commands on the copy, vault upgrade, and what is refused.
#   team-vault.sh VORPDI EXAMPLE_DIR WORK_DIR
# Exit 77 (skipped) without a server, unless VOR_REQUIRE_PG=1.
set -uo pipefail
vorpdi=$1 example=$2 work=$3
if [ -z "${VOR_PG_URI:-}" ]; then
  [ "${VOR_REQUIRE_PG:-}" = 1 ] && { echo "VOR_REQUIRE_PG=1 but VOR_PG_URI is not set"; exit 1; }
  echo "no PostgreSQL server (VOR_PG_URI is not set): skipped"
  exit 77
fi
source "${BASH_SOURCE%/*}/steps.sh"
example_workspace
db="vorpdi_cli_$$"
base=${VOR_PG_URI%%\?*}
base=${base%/*}
server="$base/$db"
psql -X -q "$VOR_PG_URI" -c "CREATE DATABASE $db" || exit 1
trap 'psql -X -q "$VOR_PG_URI" -c "DROP DATABASE IF EXISTS $db WITH (FORCE)"' EXIT


step 2 "vault copy: --from VAULT --to VAULT is required|--to VAULT is required" -- vault copy --from ../vault
step 2 "--from is an option of vault copy" -- vault verify --from ../vault --vault ../vault
step 2 "vault copy names its vaults with --from and --to" -- vault copy --vault ../vault --from a --to b
step 1 "no vault in this database .*; nothing was changed" -- log --vault "$server" piston
step 1 "--from: ../none: no such vault folder" -- vault copy --from ../none --to "$server"
step 0 "checkin: .*stored" -- checkin --vault ../vault assembly.vorproduct assembly.vordrawing
step 0 "vault copy: .*/vault -> $server: 9 items, 9 revisions, 10 previews, 9 workspace files, [0-9]+ links, [0-9]+ operations, 19 stored files \([0-9]+ bytes\), each read back and checked" \
  -- vault copy --from ../vault --to "$server"
step 0 "all sound" -- vault verify --vault "$server"
step 1 "the vault is not empty \(9 items\).*nothing was changed" -- vault copy --from ../vault --to "$server"
step 0 "the vault is of schema [0-9]+ already; nothing was changed" -- vault upgrade --vault "$server"
step 0 '"storedFiles": 19' -- vault copy --format json --from "$server" --to ../back
for item in piston assembly crankshaft envelope; do
  a=$("$vorpdi" log --format json --vault ../vault "$item" 2>&1)
  b=$("$vorpdi" log --format json --vault "$server" "$item" 2>&1)
  c=$("$vorpdi" log --format json --vault ../back "$item" 2>&1)
  check '[ "$a" = "$b" ] && [ "$a" = "$c" ]' "log of $item differs after the copies"
done
# The server vault works as the folder did: a check-out there, refused to bob.
step 0 "checkout: 1 checked out" -- checkout --vault "$server" piston.vorpart
out=$(VOR_USER=bob "$vorpdi" checkout --vault "$server" piston.vorpart 2>&1)
check 'grep -q "checked out by alice" <<<"$out"' "bob was not told who holds piston: $out"
step 0 "piston +VORPart +checked out by alice" -- log --vault "$server" piston
step 0 "pdm:2" -- tree --vault "$server" crankshaft.vorproduct
# The questions to a vault, on the server.
step 0 "piston +VORPart +checked out +alice" -- vault list --vault "$server" --match pist
step 0 "crankshaft@1 +VORProduct +TDM_VOR_PRODUCT_LNK Piston.1 x1 -> piston@1" -- where-used --vault "$server" piston
step 0 "piston.vorpart +revision 1" -- vault show --vault "$server" piston
step 0 "alice +check-out +piston@1" -- vault log --vault "$server"
# An archive of the server vault read into another database.
db2="vorpdi_cli2_$$"
psql -X -q "$VOR_PG_URI" -c "CREATE DATABASE $db2" || exit 1
trap 'psql -X -q "$VOR_PG_URI" -c "DROP DATABASE IF EXISTS $db WITH (FORCE)"; psql -X -q "$VOR_PG_URI" -c "DROP DATABASE IF EXISTS $db2 WITH (FORCE)"' EXIT
step 0 "vault export: 9 items, 9 revisions, 19 stored files written" -- vault export --vault "$server" ../server.tar
step 0 "vault import: 9 items, 9 revisions, 19 stored files read" -- vault import --vault "$base/$db2" ../server.tar
step 0 "all sound" -- vault verify --vault "$base/$db2"
step 1 "a password in the vault's address is refused" -- log --vault "${server/:\/\//://alice:secret-7731@}" piston
out=$("$vorpdi" log --vault "${server/:\/\//://alice:secret-7731@}" piston 2>&1)
check '! grep -q secret-7731 <<<"$out"' "a password was shown: $out"

[ "$failures" = 0 ] || { echo "$failures step(s) failed"; exit 1; }
echo "all steps passed"
