# Sourced by the HTTP end-to-end test, the /metrics benchmark, the soak and
# the trace walk: the demo world and the agent with its HTTP face on
# loopback ports found free, in a scratch directory of its own, and their
# stop by pid on every exit.
#   source agent_on_demo.sh <build dir> <source dir> <scratch name>
# Afterwards: $base is the agent's URL, $http_port its port, $run the run
# directory, file descriptor 7 writes to its console, $scratch/agent.out
# holds the console's answers. A caller that starts more sets extra_pids.
# What a caller may set before: agent_env (NAME=value settings added to the
# agent's environment), demo_scale (the world's KX3_DEMO_SCALE, 1),
# demo_feed_seconds (how often the feeder appends, 3600: the history stays
# still after its first fill) and copy_build (run a copy of the agent and
# its archives, so that a rebuild meanwhile does not change what runs).
build=$(cd "$1" && pwd)
source_dir=$(cd "$2" && pwd)
# shellcheck source=scripts/java-env.sh
source "$source_dir/scripts/java-env.sh"
command -v curl >/dev/null || { echo "curl is missing; run scripts/install-deps.sh" >&2; exit 1; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/$3.XXXXXX")
run="$scratch/run"
agent_pid= holder_pid= extra_pids=
cleanup() {
  local status=$?
  exec 7>&- 2>/dev/null || true
  for pid in $extra_pids $agent_pid $holder_pid; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $extra_pids $agent_pid; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  "$source_dir/demo/world.sh" stop "$build" "$run" >/dev/null 2>&1 || true
  if [ $status -ne 0 ]; then
    echo "--- agent's standard output" >&2; tail -n 20 "$scratch/agent.out" >&2 2>/dev/null || true
    echo "--- agent's trace" >&2; tail -n 20 "$run/kx3agent_trace.log" >&2 2>/dev/null || true
    for log in "$scratch"/*.log; do
      [ -e "$log" ] && { echo "--- $log" >&2; tail -n 20 "$log" >&2; }
    done
  fi
  rm -rf "$scratch"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A port nobody listens on; the agent and Prometheus take it a moment later.
free_port() {
  local port
  for _ in $(seq 200); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return 0
    fi
  done
  return 1
}

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

if [ -n "${copy_build:-}" ]; then
  mkdir -p "$scratch/build"
  cp "$build/kx3agent" "$build/kx3crypt" "$scratch/build/"
  cp -r "$build/classpath" "$scratch/build/"
  build="$scratch/build"
fi

# The demo world, by default with the history left still after its first
# fill so that two samples taken one after the other see the same rows.
"$source_dir/demo/setup.sh" "$build" "$run" 2>/dev/null
# A caller may add NAME=value settings to the agent's environment in agent_env.
for setting in ${agent_env:-}; do
  printf 'export %q\n' "$setting" >>"$run/env.sh"
done
sed -i "s/^KX3WSPORT = .*/KX3WSPORT = $(free_port)/" "$run"/*_x3.cfg
KX3_DEMO_SCALE=${demo_scale:-1} KX3_DEMO_FEED_SECONDS=${demo_feed_seconds:-3600} \
  "$source_dir/demo/world.sh" start "$build" "$run" 2>/dev/null

# The agent, its console on a pipe.
http_port=$(free_port)
base="http://127.0.0.1:$http_port"
mkfifo -m 600 "$scratch/console"
sleep 100000 >"$scratch/console" &  # holds the pipe open between commands
holder_pid=$!
(
  cd "$run"
  # shellcheck source=/dev/null
  source "$run/env.sh"
  export KX3_HTTP_LISTEN="127.0.0.1:$http_port"
  exec "$build/kx3agent" <"$scratch/console" >"$scratch/agent.out" 2>"$scratch/agent.err"
) &
agent_pid=$!
exec 7>"$scratch/console"
for _ in $(seq 1200); do
  curl -sf "$base/healthz" >/dev/null 2>&1 && break
  kill -0 "$agent_pid" 2>/dev/null || fail "the agent ended at start"
  sleep 0.1
done
curl -sf "$base/healthz" >/dev/null || fail "the agent's /healthz did not answer within 120 s"

