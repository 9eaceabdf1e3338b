#!/usr/bin/env bash
# Runs the agent on the demo world with every trace point at every level,
# selects each of the 38 tables once at its console and writes the trace,
# with what changes from run to run (times, thread ids, addresses, process
# ids, the scratch paths) replaced by placeholders, to <output>.
#   scripts/trace-walk.sh <build dir> <output>
# Two walks of two builds are compared with diff: a change that should not
# alter what the agent does shows only the rows' data. <output>.shape is the
# same trace with the rows' data folded (per-row records, figures, the
# virtual machine's own diagnostics and repeated records dropped), so that
# walks of two builds on the live demo world compare equal.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 <build dir> <output>" >&2
  exit 2
fi
output=$(realpath -m "$2")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
# One worker, so that the records of one request follow one another.
agent_env="KX3_TRACE=all KX3_WORKERS=1"
# shellcheck source=tests/e2e_http/agent_on_demo.sh
source "$source_dir/tests/e2e_http/agent_on_demo.sh" "$1" "$source_dir" kx3-trace-walk

tables=$(sed -n 's/^KX3_TABLE([a-z0-9]*, *\([A-Z0-9]*\),.*/\1/p' "$source_dir/tables/kx3catalogue.def")
for table in $tables; do
  echo "SELECT * FROM $table" >&7
done
echo QUIT >&7
exec 7>&-
for _ in $(seq 1200); do kill -0 "$agent_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$agent_pid" 2>/dev/null && fail "the agent did not end within 120 s of QUIT"
wait "$agent_pid" || fail "the agent ended with status $?"
agent_pid=

# Times, thread ids, pointers, pids and the scratch directory vary; the
# order of records from different threads does too, so each thread's
# records are kept together in the order it wrote them.
sed -E -e "s|$scratch|<scratch>|g" \
    -e 's/^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:.]+/<time>/' \
    -e 's/0x[0-9a-fA-F]{6,}/<ptr>/g' \
    -e 's/(localhost|127\.0\.0\.1):[0-9]+/\1:<port>/g' \
    -e 's/kx3c1:[A-Za-z0-9_-]+/kx3c1:<cipher>/g' \
    -e 's/(thread|threadID|process|pid) [0-9]+/\1 <id>/g' \
    -e 's/(Response Time|Total Time|Run Time)= ?[0-9.]+/\1=<seconds>/g' \
    -e 's/[0-9]{2}\/[0-9]{2}\/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}/<date>/g' \
    "$run/kx3agent_trace.log" >"$output.raw"
awk '{
  if (!($2 in thread)) { thread[$2] = ++threads }
  id = thread[$2]; $2 = "[T" id "]"
  printf "%06d\t%s\n", id, $0
}' "$output.raw" | sort -s -t$'\t' -k1,1 | cut -f2- >"$output"
rm -f "$output.raw"
grep -v -e 'Passing row' -e 'Database call returns rows' -e 'AddData: Entry' -e 'AddData: Exit' \
        -e 'AddRequest:' -e 'GetRequestVolume:' -e 'ras1 open:' -e 'RAS1_JVM_Error' "$output" |
  sed -E 's/[0-9]+/N/g' | uniq >"$output.shape"
echo "$(wc -l <"$output") trace records of $(echo "$tables" | wc -w) tables in $output" >&2
