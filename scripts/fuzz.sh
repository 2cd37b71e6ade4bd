#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_PER_HARNESS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-30}"
if ! command -v clang++ >/dev/null; then
  echo "clang++ not found: fuzzing skipped" >&2
  exit 0
fi
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNELLE_BUILD_GUI=OFF -DVARNELLE_BUILD_TESTS=OFF -DVARNELLE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
shopt -s nullglob
for fuzzer in "$build"/bin/*_fuzz; do
  echo "fuzzing $(basename "$fuzzer") for ${seconds}s" >&2
  "$fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=0 2>&1 | tail -n 2 >&2
done
