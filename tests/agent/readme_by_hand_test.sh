#!/usr/bin/env bash
# Follows README.md's "Running the agent by hand" literally, as a new operator
# would, in a scratch HOME: every sh block of that section after the first
# (the build, which ctest has done), run in order in one shell from the
# source tree. Then checks that the agent answered WRMAPP and a keyed table
# with rows, ended with status 0 and wrote no error record.
# Usage: readme_by_hand_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx3-readme.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The section's sh blocks, the build left out.
awk '
  /^## / { inside = ($0 == "## Running the agent by hand") }
  inside && /^```sh$/ { block++; keep = (block > 1); next }
  inside && /^```$/ { keep = 0; next }
  keep { print }
' "$src/README.md" >"$scratch/steps.sh"
[ -s "$scratch/steps.sh" ] || { echo "FAIL: no steps found in README.md" >&2; exit 1; }
# The README names the build tree $KX3_SRC/build; a build elsewhere stands in for it.
if [ "$build" != "$src/build" ]; then
  sed -i "s|\$KX3_SRC/build|$build|g" "$scratch/steps.sh"
fi

mkdir -p "$scratch/home"
{
  echo 'set -euo pipefail'
  # Whatever happens, the world the steps started is stopped.
  echo 'trap '\''kill ${DEVSERVER_PID:-} ${FEEDER_PID:-} 2>/dev/null || true'\'' EXIT'
  echo "export KX3_SRC='$src'"
  cat "$scratch/steps.sh"
} >"$scratch/run.sh"

set +e
(cd "$src" && env -i PATH=/usr/bin:/bin HOME="$scratch/home" TMPDIR="${TMPDIR:-/tmp}" \
  timeout 300 bash "$scratch/run.sh" >"$scratch/out" 2>"$scratch/err")
status=$?
set -e
trace="$scratch/home/kx3/var/kx3agent_trace.log"
show() {
  echo "--- steps:"; cat "$scratch/run.sh"
  echo "--- stdout:"; cat "$scratch/out"
  echo "--- stderr:"; cat "$scratch/err"
  echo "--- trace:"; cat "$trace" 2>/dev/null || true
} >&2
fail() { echo "FAIL: $*" >&2; show; exit 1; }

[ "$status" -eq 0 ] || fail "the steps ended with status $status"
# The three answers' counts, in order: WRMAPP, PCYSTATUS, MESSAGELOG.
mapfile -t counts < <(sed -n 's/^(\([0-9]*\) rows\{0,1\})$/\1/p' "$scratch/out")
[ "${#counts[@]}" -eq 3 ] || fail "expected three answers, got ${#counts[@]}"
[ "${counts[0]}" -gt 0 ] || fail "WRMAPP has no rows"
[ "${counts[1]}" -gt 0 ] || fail "PCYSTATUS has no rows"
grep -q '^error:' "$scratch/out" && fail "an error answer"
grep -q ' Error' "$trace" && fail "an error record in the trace"
echo "ok: WRMAPP ${counts[0]} rows, PCYSTATUS ${counts[1]} rows"
