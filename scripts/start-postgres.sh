#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests and benchmarks of the server vault.
#
#   bash scripts/start-postgres.sh DIR          makes a cluster in DIR, starts it, prints its URI
#   bash scripts/start-postgres.sh --restart DIR   stops and starts it again (same port)
#   bash scripts/start-postgres.sh --stop DIR   stops it and removes DIR
#
# The server listens on 127.0.0.1 only, on a free port, and runs as an
# unprivileged user: the one running the script, or, for root, the user
# "postgres" of Debian's package (made when missing). The first line printed is
# the URI of the test database, for the role "vorpdi" that owns it (it may also
# make databases, for the tests' own vaults); the second line,
# PGPASSFILE=DIR/pgpass, names the password file libpq reads for it. The
# password is never printed. Debian's package "postgresql" is installed when
# missing. VOR_PG_FSYNC=off makes a quicker, non-durable cluster.
set -euo pipefail

sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"

bindir() {
  local dir
  for dir in /usr/lib/postgresql/*/bin; do
    [ -x "$dir/initdb" ] && { echo "$dir"; return 0; }
  done
  return 1
}

# The user the server runs as, and a way to run a command as that user.
server_user() {
  if [ "$(id -u)" != 0 ]; then id -un; return; fi
  if ! id postgres >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin postgres
  fi
  echo postgres
}
as_user() {
  local user=$1; shift
  if [ "$(id -u)" = 0 ]; then runuser -u "$user" -- "$@"; else "$@"; fi
}

usage() {
  echo "usage: start-postgres.sh DIR | --restart DIR | --stop DIR" >&2
  exit 2
}

# Only a folder this script made is ever stopped or removed.
check_ours() {
  [ -f "$1/vor-postgres" ] || { echo "start-postgres.sh: $1: not a server folder made by this script" >&2; exit 1; }
}

stop() {
  local dir=$1 bin user
  check_ours "$dir"
  bin=$(bindir) || { echo "start-postgres.sh: PostgreSQL is not installed" >&2; exit 1; }
  user=$(stat -c %U "$dir/data")
  if [ -f "$dir/data/postmaster.pid" ]; then
    as_user "$user" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
}

case "${1:-}" in
  --stop)
    [ $# = 2 ] || usage
    [ -d "$2" ] || exit 0
    stop "$2"
    rm -rf -- "$2"
    exit 0
    ;;
  --restart)
    [ $# = 2 ] || usage
    check_ours "$2"
    stop "$2"
    bin=$(bindir)
    user=$(stat -c %U "$2/data")
    as_user "$user" "$bin/pg_ctl" -D "$2/data" -l "$2/server.log" -w -t 60 start >/dev/null
    exit 0
    ;;
  ""|-*) usage ;;
esac
[ $# = 1 ] || usage
dir=$1

if ! bin=$(bindir); then
  echo "start-postgres.sh: installing postgresql" >&2
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq postgresql >&2
  bin=$(bindir)
fi
if [ -e "$dir" ] && [ -n "$(ls -A "$dir" 2>/dev/null)" ]; then
  echo "start-postgres.sh: $dir: exists and is not empty" >&2
  exit 1
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
user=$(server_user)
touch "$dir/vor-postgres"
# The server's user must reach the folder: every folder above it must be
# searchable by others (the build folder usually is).
chown "$user" "$dir"
chmod 700 "$dir"

# The roles' password: random, kept in the password file only.
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
umask 077
printf '%s\n' "$password" >"$dir/superuser-password"
chown "$user" "$dir/superuser-password"
as_user "$user" "$bin/initdb" -D "$dir/data" -U postgres --auth-local=peer --auth-host=scram-sha-256 \
  --pwfile="$dir/superuser-password" -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || {
  cat "$dir/initdb.log" >&2
  exit 1
}
rm -f "$dir/superuser-password"
mkdir -p "$dir/socket"
chown "$user" "$dir/socket"

# A free port on 127.0.0.1: the kernel picks one, the server takes it at once.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
fsync=${VOR_PG_FSYNC:-on}
cat >>"$dir/data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir/socket'
max_connections = 200
fsync = $fsync
synchronous_commit = $fsync
full_page_writes = $fsync
EOF
# Only 127.0.0.1 and the socket (peer: the server's own user) are accepted.
cat >"$dir/data/pg_hba.conf" <<EOF
local all all peer
host all all 127.0.0.1/32 scram-sha-256
EOF
as_user "$user" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null || {
  cat "$dir/server.log" >&2
  exit 1
}

# The test database and its owner, reached over TCP with the password from
# the password file.
as_user "$user" "$bin/psql" -q -X -v ON_ERROR_STOP=1 -h "$dir/socket" -p "$port" -U postgres -d postgres \
  -v pw="$password" >/dev/null <<'EOF'
CREATE ROLE vorpdi LOGIN CREATEDB CREATEROLE PASSWORD :'pw';
CREATE DATABASE vorpdi OWNER vorpdi;
EOF
printf '127.0.0.1:%s:*:vorpdi:%s\n' "$port" "$password" >"$dir/pgpass"
chmod 600 "$dir/pgpass"
echo "$port" >"$dir/port"
echo "postgresql://vorpdi@127.0.0.1:$port/vorpdi"
echo "PGPASSFILE=$dir/pgpass"
