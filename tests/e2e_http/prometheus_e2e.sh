#!/usr/bin/env bash
# End to end: the real agent on the demo world with its HTTP face, scraped by
# a real Prometheus, next to its console.
#   prometheus_e2e.sh <build dir> <source dir>
# Everything runs on loopback ports found free at run time, in a scratch
# directory of its own; whatever it started is stopped by pid on every exit.
set -euo pipefail

for tool in prometheus promtool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done
# shellcheck source=tests/e2e_http/agent_on_demo.sh
source "$(dirname "$0")/agent_on_demo.sh" "$1" "$2" kx3_http_e2e

# One console command; waits for its answer's last line.
console() {
  local before
  before=$(wc -l <"$scratch/agent.out")
  printf '%s\n' "$1" >&7
  wait_for 600 sh -c "tail -n +$((before + 1)) '$scratch/agent.out' | grep -Eq '^(\\([0-9]+ rows\\)|ok|error: .*)$'" ||
    fail "no answer to $1"
  tail -n +$((before + 1)) "$scratch/agent.out"
}

echo "== /metrics: OpenMetrics when asked for, the classic text passes promtool"
om='application/openmetrics-text;version=1.0.0,application/openmetrics-text;version=0.0.1;q=0.75,text/plain;version=0.0.4;q=0.5,*/*;q=0.1'
curl -sf -D "$scratch/om.headers" -H "Accept: $om" "$base/metrics" >"$scratch/metrics.om"
grep -qi '^content-type: application/openmetrics-text; version=1.0.0' "$scratch/om.headers" || fail "OpenMetrics not chosen"
[ "$(tail -n 1 "$scratch/metrics.om")" = "# EOF" ] || fail "OpenMetrics text does not end with # EOF"
curl -sf "$base/metrics" >"$scratch/metrics.txt"
# promtool reads the classic format only; Prometheus itself reads the
# OpenMetrics text below, and its target must show no error.
promtool check metrics <"$scratch/metrics.txt" >"$scratch/promtool.out" 2>&1 || { cat "$scratch/promtool.out" >&2; fail "promtool refused /metrics"; }
[ ! -s "$scratch/promtool.out" ] || { cat "$scratch/promtool.out" >&2; fail "promtool found problems in /metrics"; }
grep -q '^kx3_wrmapp_phit{appname="Accounts"} ' "$scratch/metrics.txt" || fail "no kx3_wrmapp_phit for Accounts"
grep -q '^kx3_build_info{version="[0-9.]*"} 1$' "$scratch/metrics.txt" || fail "no kx3_build_info"

echo "== GET /tables/WRMAPP?where=PHIT>10 equals the console's SELECT, row for row"
# sdate_time is each sample's own time stamp: everything else must agree.
strip_time() { sed -e 's/"sdate_time":"[0-9]*",//g'; }
console 'FORMAT JSON' >/dev/null
console_rows=$(console 'SELECT * FROM WRMAPP WHERE PHIT > 10' | sed -n 's/^{"table":"WRMAPP","row":\(.*\)}$/\1/p' | paste -sd, -)
http_rows=$(curl -sf "$base/tables/WRMAPP?where=PHIT%3E10")
[ -n "$console_rows" ] || fail "the console's SELECT gave no rows"
expected=$(printf '{"table":"WRMAPP","rows":[%s]}' "$console_rows" | strip_time)
actual=$(printf '%s' "$http_rows" | strip_time)
[ "$expected" = "$actual" ] || fail "HTTP and console differ:
  console: $expected
  http:    $actual"

echo "== bad input: the agent answers with the right status and the console goes on"
check_status() {
  local want=$1
  shift
  local got
  got=$(curl -s -o /dev/null -w '%{http_code}' "$@")
  [ "$got" = "$want" ] || fail "curl $* gave $got, not $want"
}
check_status 404 "$base/tables/NOSUCHTABLE"
check_status 400 "$base/tables/WRMAPP?where=PHIT%3E%3E10"
check_status 400 "$base/tables/WRMAPP?where=NOPE%3D1"
check_status 405 -X POST -d 'x=1' "$base/tables"
check_status 405 -X DELETE "$base/metrics"
# A 1 MiB URL does not fit an argument list: sent by hand.
long_status=$(
  exec 3<>"/dev/tcp/127.0.0.1/$http_port"
  trap '' PIPE
  printf 'GET /tables/%s HTTP/1.1\r\nHost: x\r\n\r\n' "$(head -c 1048576 /dev/zero | tr '\0' a)" >&3 2>/dev/null || true
  head -n 1 <&3 | tr -d '\r'
)
[ "$long_status" = "HTTP/1.1 414 URI Too Long" ] || fail "a 1 MiB URL got \"$long_status\""
idle=()
for _ in $(seq 500); do
  exec {fd}<>"/dev/tcp/127.0.0.1/$http_port"
  idle+=("$fd")
done
check_status 200 "$base/healthz"
console 'SELECT * FROM WRMAPP WHERE PHIT > 10' | grep -q '^{"table":"WRMAPP","row":' || fail "console silent with 500 idle connections"
for fd in "${idle[@]}"; do exec {fd}>&-; done
# A slow client, a byte at a time, while others are served.
( exec 3<>"/dev/tcp/127.0.0.1/$http_port"
  request=$'GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n'
  for ((i = 0; i < ${#request}; i++)); do printf '%s' "${request:i:1}" >&3; sleep 0.02; done
  grep -q '^ok' <&3 ) &
slow_pid=$!
check_status 200 "$base/tables/WRMAPP"
console 'SELECT * FROM CATAPP' | grep -q '^([0-9]* rows)$' || fail "console silent beside a slow client"
wait "$slow_pid" || fail "the slow client got no answer"

echo "== a real Prometheus scrapes the agent"
prometheus_port=$(free_port)
cat >"$scratch/prometheus.yml" <<YAML
global:
  scrape_interval: 3s
  scrape_timeout: 3s
scrape_configs:
  - job_name: kx3agent
    static_configs:
      - targets: ['127.0.0.1:$http_port']
YAML
prometheus --config.file="$scratch/prometheus.yml" --storage.tsdb.path="$scratch/prometheus-data" \
  --web.listen-address="127.0.0.1:$prometheus_port" --log.level=warn >"$scratch/prometheus.log" 2>&1 &
extra_pids=$!
query() {
  curl -sf -G "http://127.0.0.1:$prometheus_port/api/v1/query" --data-urlencode "query=$1"
}
has_series() {
  local answer
  answer=$(query 'kx3_wrmapp_phit') || return 1
  grep -q '"appname":"Accounts"' <<<"$answer" && grep -q '"appname":"Shop"' <<<"$answer" &&
    grep -q '"__name__":"kx3_wrmapp_phit"' <<<"$answer"
}
wait_for 900 has_series || fail "Prometheus has no kx3_wrmapp_phit series by application after 90 s: $(query 'kx3_wrmapp_phit' || true)"
query 'up{job="kx3agent"}' | grep -q '"value":\[[0-9.]*,"1"\]' || fail "Prometheus sees the agent down"
query 'kx3_scrape_errors_total' | grep -q '"table":"WRMAPP"' || fail "no kx3_scrape_errors_total in Prometheus"
targets=$(curl -sf "http://127.0.0.1:$prometheus_port/api/v1/targets")
grep -q '"health":"up"' <<<"$targets" && grep -q '"lastError":""' <<<"$targets" ||
  fail "Prometheus's target shows an error: $targets"

echo "== the agent stops cleanly with the HTTP face running"
printf 'QUIT\n' >&7
for _ in $(seq 300); do kill -0 "$agent_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$agent_pid" 2>/dev/null && fail "the agent did not stop within 30 s of QUIT"
wait "$agent_pid" || fail "the agent ended with status $?"
agent_pid=
if curl -s -m 2 "$base/healthz" >/dev/null; then fail "the HTTP face still answers after QUIT"; fi
echo "passed"
