#!/usr/bin/env bash
# Builds the console's libFuzzer target with clang and runs it.
# Usage: scripts/fuzz-console.sh [SECONDS] [CORPUS_DIR]
#   SECONDS     how long to fuzz (default 60)
#   CORPUS_DIR  working corpus, seeded from tests/fuzz/console-corpus/
#               (default <out>/console-corpus); findings are written to <out>.
# KX3_FUZZ_DIR names the output directory (default build-fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${KX3_FUZZ_DIR:-$root/build-fuzz}
corpus=${2:-$out/console-corpus}

if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz-console.sh: the time limit must be a whole number of seconds, not \"$seconds\"" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null; then
  echo "fuzz-console.sh: clang++ not found; run scripts/install-deps.sh" >&2
  exit 1
fi

mkdir -p "$out/generated" "$corpus"
cp -n "$root"/tests/fuzz/console-corpus/* "$corpus"/

# The product version header is made at configure time; the console does not
# read it, so any well-formed version serves.
sed 's/@KX3_PRODUCT_VERSION_TEXT@/00.00.00/' "$root/host/hoa_products.h.in" >"$out/generated/hoa_products.h"

# The agent host (requests, workers, filters, console, options, and the HTTP
# face that zelmain holds, with the cipher of its password) and the trace; no
# configuration library or host utilities, and no line editing (the fuzzer
# feeds commands, not a terminal).
host_sources=()
for source in "$root"/host/hoa_*.cpp; do
  [ "$source" = "$root/host/hoa_line_editor_libedit.cpp" ] || host_sources+=("$source")
done
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/host" -I"$out/generated" \
  "$root/tests/fuzz/console_fuzz.cpp" \
  "${host_sources[@]}" \
  "$root/host/ras1.cpp" "$root/host/bss1.cpp" "$root/host/platform_posix.cpp" \
  "$root/host/cry.cpp" "$root/host/hostsys_posix.cpp" \
  "$root/host/platform_reopen_posix.cpp" "$root/host/service_notify_systemd.cpp" \
  $(pkg-config --cflags --libs libmicrohttpd libsodium libsystemd) -lpthread -o "$out/console_fuzz"

# Commands are short: inputs are capped at 4 KiB. TRACE commands may raise
# the levels: keep that trace in the output directory, bounded.
cd "$out"
KX3_TRACE_FILE="$out/console_fuzz_trace.log" KX3_TRACE_MAX_KB=1024 \
  "$out/console_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
  -dict="$root/tests/fuzz/console.dict" -artifact_prefix="$out/console-" -print_final_stats=1 "$corpus"
