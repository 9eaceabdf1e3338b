#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the demo and the tests, on 127.0.0.1
# only, with password (SCRAM) authentication and no Unix socket:
#   demo/pgcluster.sh start <cluster dir> <database> <user> [<owner pid>]
#   demo/pgcluster.sh stop  <cluster dir>
#   demo/pgcluster.sh port  <cluster dir>      the port it listens on
#   demo/pgcluster.sh pid   <cluster dir>      the server's pid while it runs
# start reads the user's password from standard input. The first start makes
# the cluster (initdb), creates the database and loads product-schema.sql and
# product-seed.sql into it; a later start of the same directory starts the
# existing cluster on the port it had. The port is chosen free at start and
# written to <cluster dir>/port. With an owner pid, a watchdog stops the
# cluster when that process ends, so a killed owner leaves no server behind.
#
# The server refuses to run as root: when called as root, it runs as the
# system user $KX3_PG_USER (default postgres, made by Debian's postgresql
# package), which then owns <cluster dir>/data. Binaries: $KX3_PG_BINDIR
# (default /usr/lib/postgresql/15/bin).
set -euo pipefail

usage() {
  echo "usage: $0 start <cluster dir> <database> <user> [<owner pid>] (password on stdin)" >&2
  echo "       $0 stop|port|pid <cluster dir>" >&2
  exit 2
}
die() {
  echo "$0: $*" >&2
  exit 1
}

[ $# -ge 2 ] || usage
action=$1
mkdir -p "$2"
dir=$(cd "$2" && pwd)
data="$dir/data"
bin=${KX3_PG_BINDIR:-/usr/lib/postgresql/15/bin}
demo_dir=$(cd "$(dirname "$0")" && pwd)
[ -x "$bin/pg_ctl" ] || die "$bin/pg_ctl is missing; run scripts/install-deps.sh (package postgresql)"

# Runs a server-side command as the unprivileged owner of the cluster.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    local user=${KX3_PG_USER:-postgres}
    getent passwd "$user" >/dev/null || die "system user $user is missing (package postgresql makes it)"
    setpriv --reuid="$user" --regid="$user" --clear-groups -- "$@"
  else
    "$@"
  fi
}

owner_name() {
  if [ "$(id -u)" -eq 0 ]; then printf '%s\n' "${KX3_PG_USER:-postgres}"; else id -un; fi
}

# The postmaster's pid while it runs, else nothing.
server_pid() {
  local pid
  [ -f "$data/postmaster.pid" ] || return 0
  pid=$(head -n 1 "$data/postmaster.pid")
  if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
    printf '%s\n' "$pid"
  fi
}

# Starts the server on a port; non-zero when it did not come up (port taken).
try_start() {
  local port=$1
  as_owner "$bin/pg_ctl" -D "$data" -l "$dir/postgres.log" -w -t 60 \
    -o "-c port=$port -c listen_addresses=127.0.0.1 -c unix_socket_directories=''" start >/dev/null
}

start() {
  [ $# -ge 3 ] || usage
  local database=$1 user=$2 owner=${3:-} password port
  [[ $database =~ ^[a-z_][a-z0-9_]*$ ]] || die "database name \"$database\": use lower-case letters, digits and _"
  [[ $user =~ ^[a-z_][a-z0-9_]*$ ]] || die "user name \"$user\": use lower-case letters, digits and _"
  IFS= read -r password || true
  [ -n "$password" ] || die "no password on standard input"
  [ -z "$(server_pid)" ] || die "the cluster in $data runs already (pid $(server_pid))"

  # The server runs as the owner, who must reach the directory.
  as_owner test -x "$dir" ||
    die "user $(owner_name) cannot reach $dir: its parent directories need search (x) permission"

  local fresh=no
  if [ ! -f "$data/PG_VERSION" ]; then
    rm -rf "$data"
    mkdir -p "$data"
    chown "$(owner_name)": "$data"
    chmod 700 "$data"
    local pwfile="$dir/initdb.pw"
    (umask 077 && printf '%s\n' "$password" >"$pwfile")
    chown "$(owner_name)": "$pwfile"
    as_owner "$bin/initdb" -D "$data" -U "$user" --pwfile="$pwfile" --auth=scram-sha-256 \
      -E UTF8 --locale=C >"$dir/initdb.log" 2>&1 || { rm -f "$pwfile"; die "initdb failed (see $dir/initdb.log)"; }
    rm -f "$pwfile"
    # Loopback TCP with a password only: no Unix socket, no trust lines.
    printf '%s\n' "host all all 127.0.0.1/32 scram-sha-256" >"$data/pg_hba.conf"
    chown "$(owner_name)": "$data/pg_hba.conf"
    fresh=yes
  fi
  touch "$dir/postgres.log"
  chown "$(owner_name)": "$dir/postgres.log"

  # A restarted cluster keeps its port, so clients configured for it find it again.
  local tries=0
  port=$(cat "$dir/port" 2>/dev/null || true)
  until [[ $port =~ ^[0-9]+$ ]] && try_start "$port"; do
    tries=$((tries + 1))
    [ $tries -le 8 ] || die "the server did not start (see $dir/postgres.log)"
    port=$((20000 + RANDOM % 40000))
  done
  printf '%s\n' "$port" >"$dir/port"

  if [ -n "$owner" ]; then
    # Stops the cluster when its owner ends; ends itself when the cluster stops first.
    local postmaster
    postmaster=$(server_pid)
    # shellcheck disable=SC2016 # the watchdog's own arguments, expanded by it
    nohup bash -c 'while kill -0 "$1" 2>/dev/null && kill -0 "$2" 2>/dev/null; do sleep 1; done
                   kill -0 "$2" 2>/dev/null && exec "$0" stop "$3"' \
      "$demo_dir/$(basename "$0")" "$owner" "$postmaster" "$dir" >/dev/null 2>&1 </dev/null &
  fi

  if [ $fresh = yes ]; then
    export PGPASSWORD=$password
    local psql=("$bin/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U "$user")
    "${psql[@]}" -d postgres -c "CREATE DATABASE $database" >/dev/null ||
      die "cannot create database $database"
    cat "$demo_dir/product-schema.sql" "$demo_dir/product-seed.sql" |
      "${psql[@]}" -d "$database" -1 -f - >/dev/null || die "cannot load the schema and seed into $database"
  fi
  echo "PostgreSQL on 127.0.0.1:$port, database $database (log: $dir/postgres.log)" >&2
}

stop() {
  local pid
  pid=$(server_pid)
  [ -n "$pid" ] || return 0
  if ! as_owner "$bin/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1; then
    # Only the postmaster named in its own pid file is killed.
    pid=$(server_pid)
    [ -z "$pid" ] || kill -KILL "$pid"
  fi
  echo "Stopped PostgreSQL ($pid)" >&2
}

case $action in
  start) shift 2; start "$@" ;;
  stop) stop ;;
  port) cat "$dir/port" ;;
  pid) server_pid ;;
  *) usage ;;
esac
