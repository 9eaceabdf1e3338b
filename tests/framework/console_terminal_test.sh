#!/usr/bin/env bash
# The console on a terminal: a tmux pane runs the zelmain probe; typed
# commands are answered, the Up arrow recalls the previous command (line
# editing and history) instead of arriving as a raw escape, and QUIT ends it.
# Usage: console_terminal_test.sh PROBE
set -euo pipefail
probe=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kx3-terminal.XXXXXX")
socket="kx3-terminal-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- pane:" >&2
  tmux -L "$socket" capture-pane -p -t kx3 2>/dev/null >&2 || true
  exit 1
}

# Waits up to 20 s until the pane shows the pattern COUNT times.
await() {
  local pattern=$1 count=$2
  for _ in $(seq 200); do
    local seen
    seen=$(tmux -L "$socket" capture-pane -p -t kx3 | grep -c -- "$pattern" || true)
    [ "$seen" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "\"$pattern\" not shown $count times"
}

tmux -L "$socket" -f /dev/null new-session -d -s kx3 -x 160 -y 40 \
  "KX3_TRACE_FILE='$scratch/trace.log' '$probe' 2>'$scratch/report'; echo \"exit=\$?\" >'$scratch/status'; sleep 30"

await '^kx3>' 1
tmux -L "$socket" send-keys -t kx3 'TABLES' Enter
await '^KX3.STOPPER$' 1
# Up recalls TABLES; Enter runs it again.
tmux -L "$socket" send-keys -t kx3 Up
await 'kx3> TABLES$' 2
tmux -L "$socket" send-keys -t kx3 Enter
await '^KX3.STOPPER$' 2
if tmux -L "$socket" capture-pane -p -t kx3 | grep -q -e '\^\[\[A' -e 'unknown command'; then
  fail "the arrow key arrived as a raw escape"
fi
# Editing within the line: Left and a typed letter turn "TABLS" into "TABLES".
tmux -L "$socket" send-keys -t kx3 'TABLS' Left 'E' Enter
await '^KX3.STOPPER$' 3
tmux -L "$socket" send-keys -t kx3 'QUIT' Enter
for _ in $(seq 200); do
  [ -s "$scratch/status" ] && break
  sleep 0.1
done
[ "$(cat "$scratch/status" 2>/dev/null)" = "exit=0" ] || fail "probe did not end with status 0: $(cat "$scratch/status" 2>/dev/null)"
echo "ok"
