#!/usr/bin/env bash
# Runs the /metrics benchmark against the agent on the demo world:
#   bench/http/metrics_bench.sh [<build dir>] [benchmark arguments...]
# The world and the agent run on loopback ports found free, in a scratch
# directory, and are stopped by pid when it ends.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$source_dir/build}
shift || true
# shellcheck source=tests/e2e_http/agent_on_demo.sh
source "$source_dir/tests/e2e_http/agent_on_demo.sh" "$build" "$source_dir" kx3_http_bench
KX3_BENCH_HTTP_PORT=$http_port "$build/bench/http/kx3_http_metrics_bench" "$@"
