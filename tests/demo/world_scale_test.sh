#!/usr/bin/env bash
# KX3_DEMO_SCALE: the world at scale 3 has three times the applications,
# transactions, servers and clients, and 48 hours of history from all of
# them; a scale that is not a number is refused.
# Usage: world_scale_test.sh <build dir> <JDK home>
set -euo pipefail
# shellcheck source=tests/demo/world_scratch.sh
source "$(dirname "$0")/world_scratch.sh"
write_config NO

for bad in 0 -1 abc 10000; do
  if KX3_DEMO_SCALE=$bad "$world" status "$build_dir" "$run_dir" >/dev/null 2>"$run_dir/refused.log"; then
    fail "KX3_DEMO_SCALE=$bad was accepted"
  fi
  grep -q "KX3_DEMO_SCALE \"$bad\"" "$run_dir/refused.log" || fail "no message naming KX3_DEMO_SCALE=$bad"
done

KX3_DEMO_SCALE=3 KX3_DEMO_FEED_SECONDS=3600 "$world" start "$build_dir" "$run_dir" 2>"$run_dir/start.log" ||
  fail "world.sh start: $(cat "$run_dir/start.log")"

counts=$(sqlite3 "$run_dir/product.db" "SELECT (SELECT COUNT(*) FROM applications) || ' ' ||
  (SELECT COUNT(*) FROM transactions) || ' ' || (SELECT COUNT(*) FROM servers) || ' ' ||
  (SELECT COUNT(*) FROM clients)")
[ "$counts" = "12 24 15 15" ] || fail "applications, transactions, servers, clients at scale 3: $counts"

now_ms=$(($(date +%s) * 1000))
first=$(awk -F'\t' '!/^#/ { print $1; exit }' "$run_dir/instagg.dat")
hours=$(((now_ms - first) / 3600000))
[ "$hours" -ge 47 ] && [ "$hours" -le 48 ] || fail "the instance history begins $hours hours back, not 48"
apps=$(cut -f 3 "$run_dir/instagg.dat" | sort -u | tr '\n' ' ')
[ "$apps" = "Accounts Accounts-2 Accounts-3 Shop Shop-2 Shop-3 " ] || fail "WRM applications in the history: $apps"
cats=$(cut -f 4 "$run_dir/aggragg.dat" | sort -u | tr '\n' ' ')
[ "$cats" = "Ledger Ledger-2 Ledger-3 Teller Teller-2 Teller-3 " ] || fail "CAT applications in the history: $cats"
# Each copy of the world has its own clients: application copy k meets only client copy k.
mixed=$(awk -F'\t' '{ a = $3; sub(/^[^-]*/, "", a)
  if (a != "" ? substr($6, length($6) - length(a) + 1) != a : $6 ~ /-[23]$/) n++ } END { print n + 0 }' \
  "$run_dir/instagg.dat")
[ "$mixed" = 0 ] || fail "$mixed instance records join an application of one copy with a client of another"
echo "world at scale 3: $counts; $(wc -l <"$run_dir/instagg.dat") instance records over $hours hours"
