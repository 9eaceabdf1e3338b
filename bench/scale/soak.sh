#!/usr/bin/env bash
# The agent serving all 38 tables once a minute on a scaled demo world: its
# resident memory after every round and the growth of its trace and message
# files. Not part of test.sh or ctest: it runs for minutes.
#   bench/scale/soak.sh <build dir> [rounds] [seconds between rounds] [scale]
# Defaults: 10 rounds, 60 s apart, scale 100 (KX3_DEMO_SCALE of the world).
# Everything runs in a scratch directory of its own on loopback ports found
# free, and what it starts is stopped by pid when it ends, however it ends.
# KX3_JVM_OPTIONS is the agent's as the demo's env.sh writes it (-Xmx128m)
# unless set. The world's feeder appends every KX3_DEMO_FEED_SECONDS (60).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 4 ]; then
  echo "usage: $0 <build dir> [rounds] [seconds between rounds] [scale]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
rounds=${2:-10}
period=${3:-60}
scale=${4:-100}
for value in "$rounds" "$period" "$scale"; do
  [[ $value =~ ^[1-9][0-9]{0,4}$ ]] || { echo "$0: \"$value\" is not a positive number" >&2; exit 2; }
done
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# The 38 tables, from the one list of them.
mapfile -t tables < <(sed -n 's/^KX3_TABLE([a-z0-9]*, *\([A-Z0-9]*\),.*/\1/p' "$source_dir/tables/kx3catalogue.def")
[ ${#tables[@]} -eq 38 ] || { echo "$0: found ${#tables[@]} tables in tables/kx3catalogue.def, not 38" >&2; exit 1; }

# The world and the agent, on a copy of the agent and its archives (a
# rebuild while the soak runs does not change what runs under it).
started=$(date +%s)
demo_scale=$scale demo_feed_seconds=${KX3_DEMO_FEED_SECONDS:-60} copy_build=1
# shellcheck source=tests/e2e_http/agent_on_demo.sh
source "$source_dir/tests/e2e_http/agent_on_demo.sh" "$build" "$source_dir" kx3-soak
echo "world at scale $scale and agent started in $(($(date +%s) - started)) s:" \
  "$(stat -c %s "$run/instagg.dat") + $(stat -c %s "$run/aggragg.dat") bytes of history"
# shellcheck source=/dev/null
echo "agent $agent_pid on $base, $(source "$run/env.sh" && echo "KX3_JVM_OPTIONS=${KX3_JVM_OPTIONS:-}")"

trace="$run/kx3agent_trace.log"
messages="$run/kx3msg.log"
size() { stat -c %s "$1" 2>/dev/null || echo 0; }
lines() { if [ -e "$1" ]; then wc -l <"$1"; else echo 0; fi; }
rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$agent_pid/status"; }
# The Java heap's reserved range, from the virtual machine itself, and the
# part of the resident memory that lies in it: what is left is native memory.
heap_range=$("$JAVA_HOME/bin/jcmd" "$agent_pid" GC.heap_info 2>/dev/null |
  sed -n 's/.*\[\(0x[0-9a-f]*\), *\(0x[0-9a-f]*\)).*/\1 \2/p' | head -n 1) || true
heap_rss_kb() {
  [ -n "$heap_range" ] || { echo "?"; return; }
  # Addresses compared as hexadecimal text of one width (mawk has no strtonum).
  awk -v range="$heap_range" '
    function pad(x) { sub(/^0x/, "", x); while (length(x) < 16) x = "0" x; return x }
    BEGIN { split(range, r, " "); lo = pad(r[1]); hi = pad(r[2]) }
    /^[0-9a-f]+-[0-9a-f]+ / { split($1, a, "-"); inside = pad(a[1]) >= lo && pad(a[2]) <= hi }
    /^Rss:/ && inside { kb += $2 }
    END { print kb + 0 }' "/proc/$agent_pid/smaps"
}
# A trace or message line without what changes from round to round (times,
# thread ids, figures), so the records of two rounds can be compared.
shape() { sed -E 's/[0-9]+/#/g' | sort; }

declare -a rss heap_rss trace_bytes trace_lines message_bytes message_lines
printf '%-6s %8s %10s %10s %12s %8s %12s %8s %6s\n' round seconds "RSS kB" "heap kB" "trace B" lines "messages B" lines rows
for round in $(seq "$rounds"); do
  round_start=$(date +%s)
  trace_before=$(lines "$trace") messages_before=$(lines "$messages")
  rows=0
  for table in "${tables[@]}"; do
    body=$(curl -sf --max-time 120 "$base/tables/$table") || fail "round $round: /tables/$table failed"
    rows=$((rows + $({ grep -o '"originnode":' <<<"$body" || true; } | wc -l)))
  done
  kill -0 "$agent_pid" 2>/dev/null || fail "the agent ended in round $round"
  rss[round]=$(rss_kb) heap_rss[round]=$(heap_rss_kb)
  trace_bytes[round]=$(size "$trace") trace_lines[round]=$(lines "$trace")
  message_bytes[round]=$(size "$messages") message_lines[round]=$(lines "$messages")
  # What each round adds, by shape; the later rounds must add what round 2 did.
  tail -n +"$((trace_before + 1))" "$trace" 2>/dev/null | shape >"$scratch/trace.$round"
  tail -n +"$((messages_before + 1))" "$messages" 2>/dev/null | shape >"$scratch/messages.$round"
  printf '%-6s %8s %10s %10s %12s %8s %12s %8s %6s\n' "$round" "$(($(date +%s) - round_start))" "${rss[round]}" \
    "${heap_rss[round]}" \
    "${trace_bytes[round]}" "${trace_lines[round]}" "${message_bytes[round]}" "${message_lines[round]}" "$rows"
  # With the virtual machine's native memory tracking on (for instance
  # JAVA_TOOL_OPTIONS=-XX:NativeMemoryTracking=summary), round 1 is the
  # baseline its growth is told against at the end.
  if [ "$round" -eq 1 ] &&
     "$JAVA_HOME/bin/jcmd" "$agent_pid" VM.native_memory baseline 2>&1 | grep -q '^Baseline'; then
    native_tracking=yes
  fi
  if [ "$round" -lt "$rounds" ]; then
    sleep $((period - ($(date +%s) - round_start) > 0 ? period - ($(date +%s) - round_start) : 0))
  fi
done

# Two WRMAPP requests at once against two one after the other, through the
# HTTP face and the framework's workers: whether they serialise each other.
# Three pairs of each; the machine's other load (and the world's feeder,
# which appends every minute) counts in as it is.
wrmapp() { curl -sf --max-time 120 "$base/tables/WRMAPP" >/dev/null || fail "/tables/WRMAPP failed"; }
milliseconds() { echo $(($(date +%s%N) / 1000000)); }
echo
for pair in 1 2 3; do
  start=$(milliseconds)
  wrmapp
  wrmapp
  serial=$(($(milliseconds) - start))
  start=$(milliseconds)
  wrmapp &
  first_request=$!
  wrmapp
  wait "$first_request" || fail "/tables/WRMAPP failed"
  together=$(($(milliseconds) - start))
  echo "two WRMAPP requests over HTTP, pair $pair: $serial ms one after the other, $together ms at once:" \
    "ratio $(awk -v a="$serial" -v b="$together" 'BEGIN { printf "%.2f", a / b }')," \
    "load average $(cut -d' ' -f1 /proc/loadavg)"
done

echo
echo "Java heap of the agent at the end (jcmd GC.heap_info):"
"$JAVA_HOME/bin/jcmd" "$agent_pid" GC.heap_info 2>/dev/null | sed 's/^/  /' || echo "  (jcmd could not attach)"
if [ -n "${native_tracking:-}" ]; then
  echo "the virtual machine's native memory since round 1 (jcmd VM.native_memory summary.diff):"
  "$JAVA_HOME/bin/jcmd" "$agent_pid" VM.native_memory summary.diff 2>/dev/null |
    grep -E '^Total|^-' | sed 's/^/  /' || true
fi
first=${rss[1]} last=${rss[rounds]}
growth=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.1f", (b - a) * 100 / a }')
max=$(printf '%s\n' "${rss[@]}" | sort -n | tail -n 1)
echo "resident memory: ${first} kB after round 1, ${last} kB after round $rounds (${growth} %), at most ${max} kB"
if [ "${heap_rss[1]}" != "?" ]; then
  native_first=$((first - heap_rss[1])) native_last=$((last - heap_rss[rounds]))
  native_max=$(for r in $(seq "$rounds"); do echo $((rss[r] - heap_rss[r])); done | sort -n | tail -n 1)
  echo "in the Java heap (its ceiling is -Xmx; it fills up to it and may give pages back):" \
    "${heap_rss[1]} kB after round 1, ${heap_rss[rounds]} kB after round $rounds"
  echo "outside the Java heap: ${native_first} kB after round 1, ${native_last} kB after round $rounds" \
    "($(awk -v a="$native_first" -v b="$native_last" 'BEGIN { printf "%.1f", (b - a) * 100 / a }') %)," \
    "at most ${native_max} kB"
fi
verdict=within
awk -v a="$first" -v m="$max" 'BEGIN { exit !(m > a * 1.10) }' && verdict=beyond
echo "resident memory stayed $verdict 10 % of round 1's"
expected_trace=yes expected_messages=yes
if [ "$rounds" -ge 3 ]; then
  for round in $(seq 3 "$rounds"); do
    cmp -s "$scratch/trace.2" "$scratch/trace.$round" || expected_trace="no (round $round differs from round 2)"
    cmp -s "$scratch/messages.2" "$scratch/messages.$round" || expected_messages="no (round $round differs from round 2)"
  done
fi
echo "trace file: ${trace_bytes[1]} B after round 1, ${trace_bytes[rounds]} B after round $rounds" \
  "(+$((trace_bytes[rounds] - trace_bytes[1])) B, $(wc -l <"$scratch/trace.2" 2>/dev/null || echo 0) lines a round);" \
  "every round adds the records of round 2: $expected_trace"
echo "message file: ${message_bytes[1]} B after round 1, ${message_bytes[rounds]} B after round $rounds" \
  "(+$((message_bytes[rounds] - message_bytes[1])) B, $(wc -l <"$scratch/messages.2" 2>/dev/null || echo 0) lines a round);" \
  "every round adds the records of round 2: $expected_messages"
for round in 1 2; do
  if [ -s "$scratch/trace.$round" ]; then
    echo "trace records of round $round, by shape:"
    uniq -c "$scratch/trace.$round" | sort -rn | head -n 8 | sed 's/^/  /'
  fi
  if [ -s "$scratch/messages.$round" ]; then
    echo "message records of round $round, by shape:"
    uniq -c "$scratch/messages.$round" | sort -rn | head -n 8 | sed 's/^/  /'
  fi
done
