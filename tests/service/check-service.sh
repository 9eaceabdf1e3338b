#!/usr/bin/env bash
# Checks the agent as a service, and the Debian package that
# scripts/package-deb.sh made:
#   tests/service/check-service.sh <build dir>
# - lintian reports no error on the package;
# - unpacked into a scratch root (dpkg -x), its systemd unit passes
#   systemd-analyze verify there, without a word of complaint;
# - against the demo world (product database, development management server
#   and feeder, on loopback ports chosen at run time), <build>/kx3agent
#   --no-console with standard input from /dev/null keeps running and
#   answers GET /tables/WRMAPP with rows for a minute; after its trace file
#   was moved away, SIGHUP makes it write a fresh one; SIGTERM ends it with
#   status 0 within 10 s, after the exit handler's trace;
# - the agent and archives from the scratch root answer the same, at the
#   console and over HTTP.
# Everything it starts is stopped by pid, also when a check fails.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <build dir>" >&2
  exit 2
fi
root_dir=$(cd "$(dirname "$0")/../.." && pwd)
build_dir=$(cd "$1" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
deb="$build_dir/kx3agent_${version}_amd64.deb"
# shellcheck source=scripts/java-env.sh
source "$root_dir/scripts/java-env.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx3_package_XXXXXX")
agent_pid=
cleanup() {
  if [ -n "$agent_pid" ] && kill -0 "$agent_pid" 2>/dev/null; then
    kill -KILL "$agent_pid" 2>/dev/null || true
  fi
  "$root_dir/demo/world.sh" stop "$build_dir" "$scratch/run" >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A port no socket of this host uses at the moment (from /proc/net/tcp*).
free_port() {
  local port hex
  for _ in $(seq 100); do
    port=$((30000 + RANDOM % 30000))
    hex=$(printf ':%04X ' "$port")
    if ! cat /proc/net/tcp /proc/net/tcp6 2>/dev/null | awk '{print $2" "}' | grep -q -- "$hex"; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -f "$deb" ] || fail "$deb is missing; run scripts/package-deb.sh first"

echo "== lintian $deb"
lintian --fail-on error "$deb" || fail "lintian reports errors"

echo "== dpkg -x into $scratch/root"
root="$scratch/root"
dpkg -x "$deb" "$root"
for file in usr/sbin/kx3agent usr/bin/kx3crypt lib/systemd/system/kx3agent.service etc/kx3/kx3agent.env \
            usr/share/kx3agent/java/kx3client.jar usr/share/kx3agent/java/kx3msg.jar \
            usr/share/doc/kx3agent/examples/kx3agent_x3.cfg.example; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done

echo "== systemd-analyze verify kx3agent.service"
# The unit is checked where it is installed: in the scratch root, with the
# system's own units and kill beside it, since verify looks for every unit
# and program the unit names inside the root.
cp -rn /lib/systemd/system/. "$root/lib/systemd/system/"
mkdir -p "$root/bin"
cp "$(type -P kill)" "$root/bin/kill"
verify_output=$(systemd-analyze verify --root="$root" kx3agent.service 2>&1) || fail "verify failed: $verify_output"
[ -z "$verify_output" ] || fail "verify complains: $verify_output"

echo "== the demo world"
run="$scratch/run"
"$root_dir/demo/setup.sh" "$build_dir" "$run" >/dev/null 2>&1
config=$(ls "$run"/*_x3.cfg)
# The management server takes a free loopback port, which the agent is then given.
sed -i 's/^KX3WSPORT = .*/KX3WSPORT = 0/' "$config"
"$root_dir/demo/world.sh" start "$build_dir" "$run" >/dev/null 2>&1 || fail "the demo world did not start"
sed -i "s/^KX3WSPORT = .*/KX3WSPORT = $(cat "$run/devserver.port")/" "$config"

agent_env=(
  env -i PATH=/usr/bin:/bin
  JAVA_HOME="$JAVA_HOME" KX3_LIBJVM="$KX3_LIBJVM"
  KX3_CLASSPATH="$root/usr/share/kx3agent/java"
  KX3_CONFIG_DIR="$run" KX3_KEY_FILE="$run/kx3agent.key"
  KX3_TRACE="error,hoa=flow,kx3sjni=detail"
  KX3_TRACE_FILE="$run/kx3agent_trace.log"
)

echo "== the packaged agent at its console"
rows=$(cd "$run" && printf 'SELECT * FROM WRMAPP\nQUIT\n' | "${agent_env[@]}" "$root/usr/sbin/kx3agent" | tail -n 1)
[[ $rows =~ ^\(([0-9]+)\ rows\)$ ]] || fail "WRMAPP at the console: \"$rows\" (see the trace above)"
[ "${BASH_REMATCH[1]}" -gt 0 ] || fail "WRMAPP has no rows"
echo "WRMAPP: $rows"

# Starts an agent without a console in the run directory; sets agent_pid and
# http_address. $1: the program. The port is free when chosen but another
# process may take it before the agent binds it: an agent that ends at start
# says why (its trace's errors), and is tried again on another port, three
# times at most.
start_daemon() {
  local attempt
  for attempt in 1 2 3; do
    rm -f "$run/kx3agent_trace.log" "$run/agent.out" "$run/agent.err"
    http_address="127.0.0.1:$(free_port)"
    (cd "$run" && exec "${agent_env[@]}" KX3_HTTP_LISTEN="$http_address" "$1" --no-console \
       </dev/null >"$run/agent.out" 2>"$run/agent.err") &
    agent_pid=$!
    for _ in $(seq 600); do
      grep -q " hoa RunWithoutConsole: Entry" "$run/kx3agent_trace.log" 2>/dev/null && return 0
      kill -0 "$agent_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$agent_pid" 2>/dev/null; then fail "$1 did not begin serving within 60 s"; fi
    wait "$agent_pid" || true
    echo "attempt $attempt: $1 ended at start: $(cat "$run/agent.err")" >&2
    grep -h "Error" "$run/kx3agent_trace.log" >&2 || true
  done
  fail "$1 ended at start three times"
}

# One GET /tables/WRMAPP: status 200 and at least one row.
expect_wrmapp_rows() {
  local body
  body=$(curl -sS --max-time 30 --fail "http://$http_address/tables/WRMAPP") ||
    fail "GET /tables/WRMAPP failed"
  [[ $body == '{"table":"WRMAPP","rows":[{'* ]] || fail "GET /tables/WRMAPP without rows: ${body:0:200}"
}

# SIGTERM: status 0 within 10 s, the exit handler's trace, nothing on standard output.
stop_daemon() {
  kill -TERM "$agent_pid"
  for _ in $(seq 100); do
    kill -0 "$agent_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$agent_pid" 2>/dev/null && fail "the agent did not stop within 10 s of SIGTERM"
  local status=0
  wait "$agent_pid" || status=$?
  agent_pid=
  [ "$status" -eq 0 ] || fail "the agent ended with status $status"
  grep -q "Unloading Java Virtual Machine..." "$run/kx3agent_trace.log" || fail "no exit handler trace"
  [ ! -s "$run/agent.out" ] || fail "the agent wrote to standard output: $(cat "$run/agent.out")"
}

echo "== $build_dir/kx3agent --no-console against the demo world for a minute"
start_daemon "$build_dir/kx3agent"
for second in $(seq 0 5 60); do
  kill -0 "$agent_pid" 2>/dev/null || fail "the agent without a console ended by itself after $second s"
  expect_wrmapp_rows
  if [ "$second" -eq 30 ]; then
    mv "$run/kx3agent_trace.log" "$run/kx3agent_trace.log.moved"
    kill -HUP "$agent_pid"
  fi
  sleep 5
done
kill -0 "$agent_pid" 2>/dev/null || fail "the agent ended after SIGHUP"
grep -q "Trace file reopened." "$run/kx3agent_trace.log" || fail "no fresh trace file after SIGHUP"
stop_daemon
grep -q "Unloading Java Virtual Machine..." "$run/kx3agent_trace.log.moved" && fail "records went to the moved trace file"
echo "answered for 60 s, reopened its trace, stopped with status 0"

echo "== the packaged agent without a console"
start_daemon "$root/usr/sbin/kx3agent"
expect_wrmapp_rows
stop_daemon
echo "PASS: the agent as a service and its package"
