#!/usr/bin/env bash
# Builds the configuration parser's libFuzzer target with clang and runs it.
# Usage: scripts/fuzz-config.sh [SECONDS] [CORPUS_DIR]
#   SECONDS     how long to fuzz (default 60)
#   CORPUS_DIR  working corpus, seeded from tests/fuzz/corpus/ (default
#               <out>/qnv-corpus); findings are written to <out>.
# KX3_FUZZ_DIR names the output directory (default build-fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${KX3_FUZZ_DIR:-$root/build-fuzz}
corpus=${2:-$out/qnv-corpus}

if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz-config.sh: the time limit must be a whole number of seconds, not \"$seconds\"" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null; then
  echo "fuzz-config.sh: clang++ not found; run scripts/install-deps.sh" >&2
  exit 1
fi

mkdir -p "$out" "$corpus"
cp -n "$root"/tests/fuzz/corpus/* "$corpus"/

# The parser and the trace it reports errors through; nothing else is needed.
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/host" \
  "$root/tests/fuzz/qnv_fuzz.cpp" \
  "$root/host/qnv.cpp" "$root/host/ras1.cpp" "$root/host/bss1.cpp" "$root/host/platform_posix.cpp" \
  -lpthread -o "$out/qnv_fuzz"

# Syntax errors are traced: keep that trace in the output directory, bounded.
cd "$out"
KX3_TRACE_FILE="$out/qnv_fuzz_trace.log" KX3_TRACE_MAX_KB=1024 \
  "$out/qnv_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -dict="$root/tests/fuzz/qnv.dict" -artifact_prefix="$out/" -print_final_stats=1 "$corpus"
