#!/usr/bin/env bash
# Builds the HTTP endpoints' libFuzzer target with clang and runs it.
# Usage: scripts/fuzz-http.sh [SECONDS] [CORPUS_DIR]
#   SECONDS     how long to fuzz (default 60)
#   CORPUS_DIR  working corpus, seeded from tests/fuzz/http-corpus/
#               (default <out>/http-corpus); findings are written to <out>.
# KX3_FUZZ_DIR names the output directory (default build-fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${KX3_FUZZ_DIR:-$root/build-fuzz}
corpus=${2:-$out/http-corpus}

if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz-http.sh: the time limit must be a whole number of seconds, not \"$seconds\"" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null; then
  echo "fuzz-http.sh: clang++ not found; run scripts/install-deps.sh" >&2
  exit 1
fi

mkdir -p "$out/generated" "$corpus"
cp -n "$root"/tests/fuzz/http-corpus/* "$corpus"/
sed 's/@KX3_PRODUCT_VERSION_TEXT@/00.00.00/' "$root/host/hoa_products.h.in" >"$out/generated/hoa_products.h"

# The agent host with its HTTP face, the framework's test table and the trace.
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/host" -I"$root/tests/framework" -I"$out/generated" \
  "$root/tests/fuzz/http_fuzz.cpp" \
  "$root"/host/hoa_*.cpp \
  "$root/host/ras1.cpp" "$root/host/bss1.cpp" "$root/host/platform_posix.cpp" \
  "$root/host/cry.cpp" "$root/host/hostsys_posix.cpp" \
  $(pkg-config --cflags --libs libmicrohttpd libsodium) -lpthread -o "$out/http_fuzz"

cd "$out"
KX3_TRACE_FILE="$out/http_fuzz_trace.log" KX3_TRACE_MAX_KB=1024 \
  "$out/http_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -dict="$root/tests/fuzz/http.dict" -artifact_prefix="$out/http-" -print_final_stats=1 "$corpus"
