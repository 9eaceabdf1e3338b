#!/usr/bin/env bash
# The world the demo agent watches: the product database, the development
# management server and the feeder that keeps the history moving.
#   demo/world.sh start  <build dir> <run dir>   create what is missing, start both
#   demo/world.sh stop   <build dir> <run dir>   stop what start started
#   demo/world.sh status <build dir> <run dir>
# It reads the agent's configuration file in the run directory (written by
# setup.sh): KX3WSPORT is the server's port, KX3QZSEC = YES makes it serve
# HTTPS, KX3DBNAME is the product database, KX3_KEYSTORE_FILE the key store
# the agent trusts. KX3DBTYPE = postgresql puts the product database on a
# throwaway PostgreSQL cluster (world-postgresql.sh). The history files are
# instagg.dat and aggragg.dat in the run directory, where the agent runs.
# Logs: devserver.log, feeder.log.
set -euo pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 start|stop|status <build dir> <run dir>" >&2
  exit 2
fi
action=$1
demo_dir=$(cd "$(dirname "$0")" && pwd)
build_dir=$(cd "$2" && pwd)
mkdir -p "$3"
run_dir=$(cd "$3" && pwd)
jar="$build_dir/classpath/kx3devserver.jar"
java=${JAVA_HOME:+$JAVA_HOME/bin/}java
# The agent's heap settings in env.sh are the agent's: the world's own
# virtual machines keep their defaults.
unset JAVA_TOOL_OPTIONS
keytool=${JAVA_HOME:+$JAVA_HOME/bin/}keytool
# shellcheck source=demo/credentials.sh
source "$demo_dir/credentials.sh"
# shellcheck source=demo/world-postgresql.sh
source "$demo_dir/world-postgresql.sh"
# KX3_DEMO_SCALE: 1, today's world and two hours of history at the first
# start; n > 1, n times the applications, transactions, servers and clients
# and 48 hours of history at the same record rate per transaction.
scale=${KX3_DEMO_SCALE:-1}
[[ $scale =~ ^[1-9][0-9]{0,3}$ ]] || { echo "$0: KX3_DEMO_SCALE \"$scale\" is not a number from 1 to 9999" >&2; exit 2; }
if [ "$scale" -gt 1 ]; then backfill_minutes=2880; else backfill_minutes=120; fi

die() {
  echo "$0: $*" >&2
  exit 1
}

config_file() {
  local files=("$run_dir"/*_x3.cfg)
  [ -e "${files[0]}" ] || die "no configuration file *_x3.cfg in $run_dir; run demo/setup.sh first"
  [ ${#files[@]} -eq 1 ] || die "several configuration files in $run_dir: ${files[*]}"
  printf '%s\n' "${files[0]}"
}

# The value of a key in the configuration file (first occurrence, quotes removed).
setting() {
  sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$(config_file)" | head -n 1 |
    sed -e 's/[[:space:]]*$//' -e 's/^"\(.*\)"$/\1/'
}

# The pid in a pid file when that process still runs, else nothing.
running_pid() {
  local pid_file=$1 pid
  [ -f "$pid_file" ] || return 0
  pid=$(cat "$pid_file")
  if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
    printf '%s\n' "$pid"
  fi
}

# Writes a secret to a file only its owner can read.
secret_file() {
  (umask 077 && printf '%s\n' "$2" >"$1")
}

# 24 random bytes (192 bits) as 32 characters that keytool and the shell take as they are.
random_password() {
  head -c 24 /dev/urandom | base64 | tr '+/' '-_'
}

create_database() {
  local db=$1
  [ -e "$db" ] && return 0
  command -v sqlite3 >/dev/null || die "sqlite3 is missing; run scripts/install-deps.sh"
  local tmp="$db.new"
  rm -f "$tmp"
  { cat "$demo_dir/product-schema.sql" "$demo_dir/product-seed.sql"
    echo "CREATE TEMP TABLE demo_scale AS SELECT $scale AS n;"
    cat "$demo_dir/product-scale.sql"; } | sqlite3 "$tmp"
  mv "$tmp" "$db"
  echo "Created $db (scale $scale)" >&2
}

# The server's key and certificate, and the agent's key store trusting it.
create_key_stores() {
  local agent_store=$1 server_store="$run_dir/devserver.p12" cert="$run_dir/devserver.crt"
  if [ ! -e "$server_store" ]; then
    secret_file "$run_dir/devserver.storepw" "$(random_password)"
    (umask 077 && "$keytool" -genkeypair -alias kx3devserver -keyalg RSA -keysize 2048 -validity 3650 \
      -dname "CN=localhost" -ext "SAN=dns:localhost,ip:127.0.0.1" \
      -keystore "$server_store" -storepass "$(cat "$run_dir/devserver.storepw")" >/dev/null 2>&1) ||
      die "keytool could not create $server_store"
    rm -f "$cert" "$agent_store"
  fi
  # The server's private key: its owner's alone, also when an older run left it readable.
  chmod 600 "$server_store" "$run_dir/devserver.storepw"
  if [ ! -e "$agent_store" ]; then
    "$keytool" -exportcert -alias kx3devserver -keystore "$server_store" \
      -storepass "$(cat "$run_dir/devserver.storepw")" -file "$cert" >/dev/null 2>&1 ||
      die "keytool could not export the server's certificate"
    "$keytool" -importcert -noprompt -alias kx3devserver -file "$cert" -keystore "$agent_store" \
      -storepass "$keystore_password" >/dev/null 2>&1 ||
      die "keytool could not create $agent_store"
    echo "Created $agent_store" >&2
  fi
}

start() {
  [ -f "$jar" ] || die "$jar is missing; build the target kx3devserver first"
  local db port secure agent_store
  db=$(setting KX3DBNAME)
  port=$(setting KX3WSPORT)
  secure=$(setting KX3QZSEC)
  agent_store=$(setting KX3_KEYSTORE_FILE)
  [ -n "$db" ] || die "KX3DBNAME is not set in $(config_file)"
  [[ ${port:-9446} =~ ^[0-9]+$ ]] || die "KX3WSPORT \"$port\" in $(config_file) is not a port"
  local db_options=(--db "$db")
  if [ "$(setting KX3DBTYPE)" = postgresql ]; then
    postgresql_start
  else
    create_database "$db"
  fi
  create_key_stores "${agent_store:-$run_dir/agent.jks}"

  if [ -z "$(running_pid "$run_dir/devserver.pid")" ]; then
    local tls=()
    if [ "$secure" = "YES" ]; then
      tls=(--keystore "$run_dir/devserver.p12" --keystore-password-file "$run_dir/devserver.storepw")
    fi
    secret_file "$run_dir/devserver.pw" "$login_password"
    rm -f "$run_dir/devserver.port"
    "$java" -jar "$jar" "${db_options[@]}" --user "$demo_login" --password-file "$run_dir/devserver.pw" \
      --port "${port:-9446}" --port-file "$run_dir/devserver.port" "${tls[@]}" \
      >>"$run_dir/devserver.log" 2>&1 </dev/null &
    echo $! >"$run_dir/devserver.pid"
    local waited=0
    until [ -s "$run_dir/devserver.port" ]; do
      if [ -z "$(running_pid "$run_dir/devserver.pid")" ]; then
        tail -n 5 "$run_dir/devserver.log" >&2
        die "the management server did not start (see $run_dir/devserver.log)"
      fi
      [ $waited -lt 300 ] || die "the management server did not start within 30 s"
      sleep 0.1
      waited=$((waited + 1))
    done
    echo "Management server on port $(cat "$run_dir/devserver.port") (log: $run_dir/devserver.log)" >&2
  fi

  if [ -z "$(running_pid "$run_dir/feeder.pid")" ]; then
    rm -f "$run_dir/feeder.ready"
    "$java" -cp "$jar" com.vorn.halden.kx3.devserver.Feeder "${db_options[@]}" \
      --instances "$run_dir/instagg.dat" --aggregates "$run_dir/aggragg.dat" \
      --interval "${KX3_DEMO_FEED_SECONDS:-10}" --ready-file "$run_dir/feeder.ready" \
      --backfill-minutes "$backfill_minutes" \
      >>"$run_dir/feeder.log" 2>&1 </dev/null &
    echo $! >"$run_dir/feeder.pid"
    # The first run fills the last two hours; wait until that history is complete.
    local waited=0
    until [ -e "$run_dir/feeder.ready" ]; do
      if [ -z "$(running_pid "$run_dir/feeder.pid")" ]; then
        tail -n 5 "$run_dir/feeder.log" >&2
        die "the feeder stopped (see $run_dir/feeder.log)"
      fi
      [ $waited -lt $((1200 * scale)) ] || die "the feeder did not fill the history within $((120 * scale)) s"
      sleep 0.1
      waited=$((waited + 1))
    done
    echo "Feeder appending every ${KX3_DEMO_FEED_SECONDS:-10} s (log: $run_dir/feeder.log)" >&2
  fi
}

stop() {
  local name pid
  for name in feeder devserver; do
    pid=$(running_pid "$run_dir/$name.pid")
    if [ -n "$pid" ]; then
      kill "$pid"
      for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      echo "Stopped $name ($pid)" >&2
    fi
    rm -f "$run_dir/$name.pid"
  done
  postgresql_stop
}

status() {
  local name pid
  for name in devserver feeder; do
    pid=$(running_pid "$run_dir/$name.pid")
    if [ -n "$pid" ]; then
      echo "$name: running as $pid"
    else
      echo "$name: stopped"
    fi
  done
  postgresql_status
}

case $action in
  start) start ;;
  stop) stop ;;
  status) status ;;
  *) die "unknown action $action (start, stop or status)" ;;
esac
