#!/usr/bin/env bash
# A whole service cycle of kx3svcprobe.exe under wine's Service Control
# Manager, driven by sc: create, start, query, interrogate, stop, delete.
# Checks the states, checkpoints and wait hints the service host reported (its
# trace), that the framework was asked to stop with reason 1 and was still
# stopping when the 60000 ms stop-pending report went out, that the manager
# ends at stopped with exit code 0 and that the service process is gone.
#
#   scm_cycle.sh PROBE.exe CLIENT.exe STOP_DELAY_MS
#
# With STOP_DELAY_MS > 0 the probe holds the stop handler's second report back
# so that the termination thread reports stopped first: the manager must
# still end at stopped.
#
# Runs in the wine prefix of WINEPREFIX, whose server scripts/windows.sh keeps
# running (a service is ended as soon as the last ordinary wine process has
# gone, so the server must persist).
set -uo pipefail
probe=$1
client=$2
delay=$3

: "${WINEPREFIX:?WINEPREFIX must name the test prefix (scripts/windows.sh test sets it)}"
export WINEDEBUG=-all

scratch=$(mktemp -d "$(dirname "$probe")/scm_cycle.XXXXXX")
service="kx3probe_$(basename "$scratch" | tr -c 'A-Za-z0-9\n' '_')"
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cleanup() {
    wine sc stop "$service" >/dev/null 2>&1
    wine sc delete "$service" >/dev/null 2>&1
    rm -rf "$scratch"
}
trap cleanup EXIT

state_of() { wine sc query "$service" 2>/dev/null | tr -d '\r' | sed -n 's/^ *STATE *: *\([0-9]*\).*/\1/p'; }

# Polls sc query until the state is $1; at most 30 s.
wait_state() {
    local want=$1 i
    for ((i = 0; i < 300; i++)); do
        [ "$(state_of)" = "$want" ] && return 0
        sleep 0.1
    done
    return 1
}

cp "$probe" "$scratch/kx3svcprobe.exe"
trace_win=$(winepath -w "$scratch/trace.log")
cat >"$scratch/kx3svcprobe.env" <<EOF
KX3_TRACE=error,kx3service=error+detail,hoa=error+detail,kx3svcprobe=error+detail
KX3_TRACE_FILE=$trace_win
KX3_PROBE_STOP_DELAY_MS=$delay
KX3_PROBE_SHUTDOWN_MS=500
EOF

binpath=$(winepath -w "$scratch/kx3svcprobe.exe")
wine sc create "$service" binpath= "$binpath" >/dev/null 2>&1 || { fail "sc create"; exit 1; }
wine sc start "$service" >/dev/null 2>&1 || fail "sc start"
wait_state 4 || fail "service not running (state $(state_of))"

answer=$(wine "$client" interrogate "$service" 2>/dev/null | tr -d '\r')
[[ "$answer" == "STATE=4 CHECKPOINT=0 WAITHINT=0 "* ]] || fail "interrogate answered '$answer'"

wine sc stop "$service" >/dev/null 2>&1 || fail "sc stop"
wait_state 1 || fail "service not stopped (state $(state_of))"
answer=$(wine "$client" query "$service" 2>/dev/null | tr -d '\r')
[[ "$answer" == "STATE=1 CHECKPOINT=0 WAITHINT=0 EXIT=0 "* ]] || fail "query after stop answered '$answer'"

# The process is gone: nothing runs from the scratch directory any more.
scratch_name=$(basename "$scratch")
for ((i = 0; i < 100; i++)); do
    pgrep -f "$scratch_name.kx3svcprobe.exe" >/dev/null || break
    sleep 0.1
done
pgrep -f "$scratch_name.kx3svcprobe.exe" >/dev/null && fail "the service process is still running"

wine sc delete "$service" >/dev/null 2>&1 || fail "sc delete"

trace=$(tr -d '\r' <"$scratch/trace.log")
reports=$(sed -n 's/.*SendStatusToSCM: Reporting state \([0-9]*\), accepted controls \([0-9]*\), exit code \([0-9]*\), service exit code [0-9]*, checkpoint \([0-9]*\), wait hint \([0-9]*\)\./\1 \2 \3 \4 \5/p' <<<"$trace")
# state accepted exit checkpoint waithint; the interrogate repeats running
# with checkpoint 0. When the termination thread reports stopped first, the
# handler's late report is dropped, never sent after stopped.
expected="2 0 0 1 2000
2 0 0 2 5000
4 5 0 0 0
4 5 0 0 0
3 0 0 1 1000
3 0 0 2 60000
1 0 0 0 0"
if [ "$reports" != "$expected" ]; then
    without_late=$(grep -v '^3 0 0 2 60000$' <<<"$expected")
    if [ "$delay" -gt 0 ] && [ "$reports" = "$without_late" ] &&
        grep -q "State 3 not reported: the service has stopped" <<<"$trace"; then
        :
    else
        fail "reports differ; expected:"$'\n'"$expected"$'\n'"got:"$'\n'"$reports"
    fi
fi

grep -q "HOA_Shutdown: Shutdown requested, reason 1\." <<<"$trace" || fail "HOA_Shutdown(1) not reached"
# Without a held report, the 60000 ms stop-pending report goes out while the
# framework is still stopping: before its workers have stopped (its table's
# shutdown alone takes 500 ms). The process may end before the framework has.
if [ "$delay" -eq 0 ]; then
    pending=$(grep -n "checkpoint 2, wait hint 60000" <<<"$trace" | head -n1 | cut -d: -f1)
    finished=$(grep -nE "Workers stopped|zelmain returned" <<<"$trace" | head -n1 | cut -d: -f1)
    if [ -z "$pending" ] || { [ -n "$finished" ] && [ "$pending" -ge "$finished" ]; }; then
        fail "stop pending (line ${pending:-none}) not before the framework finished (line ${finished:-none})"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "--- trace" >&2
    echo "$trace" >&2
    exit 1
fi
echo "service cycle passed (stop delay $delay ms)"
