#!/usr/bin/env bash
# Builds the MESSAGELOG record parser's libFuzzer target with clang and runs it.
# Usage: scripts/fuzz-messagelog.sh [SECONDS] [CORPUS_DIR]
#   SECONDS     how long to fuzz (default 60)
#   CORPUS_DIR  working corpus, seeded from tests/fuzz/messagelog-corpus/
#               (default <out>/messagelog-corpus); findings are written to <out>.
# KX3_FUZZ_DIR names the output directory (default build-fuzz).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${KX3_FUZZ_DIR:-$root/build-fuzz}
corpus=${2:-$out/messagelog-corpus}

if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz-messagelog.sh: the time limit must be a whole number of seconds, not \"$seconds\"" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null; then
  echo "fuzz-messagelog.sh: clang++ not found; run scripts/install-deps.sh" >&2
  exit 1
fi

mkdir -p "$out/generated" "$corpus"
cp -n "$root"/tests/fuzz/messagelog-corpus/* "$corpus"/

# The build-information record's values are made at configure time; their
# text does not matter to the parser.
sed -E 's/@[A-Z_]+@/fuzz/' "$root/base/kx3buildvalues.h.in" >"$out/generated/kx3buildvalues.h"

# The parser, the tokenizer and field copies it uses, the build record every
# trace point names, and the trace.
clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -I"$root/host" -I"$out/generated" \
  "$root/tests/fuzz/messagelog_fuzz.cpp" \
  "$root/collectors/kx3mlrecord.cpp" "$root/util/kx3util.cpp" "$root/base/kx3build.cpp" \
  "$root/host/ras1.cpp" "$root/host/bss1.cpp" "$root/host/platform_posix.cpp" \
  -lpthread -o "$out/messagelog_fuzz"

# A line is at most 4,095 bytes; an input of a few lines is cut the same way.
# Ids without a severity letter are traced: keep that trace in the output
# directory, bounded.
cd "$out"
KX3_TRACE_FILE="$out/messagelog_fuzz_trace.log" KX3_TRACE_MAX_KB=1024 \
  "$out/messagelog_fuzz" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -dict="$root/tests/fuzz/messagelog.dict" -artifact_prefix="$out/messagelog-" -print_final_stats=1 "$corpus"
