#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_PER_HARNESS]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-30}"
cxx=""
for c in clang++-19 clang++; do
  if command -v "$c" >/dev/null && echo '#include <expected>
int main() { std::expected<int, int> e = 0; return *e; }' | "$c" -std=c++23 -x c++ - -o /dev/null 2>/dev/null; then
    cxx="$c"
    break
  fi
done
if [[ -z "$cxx" ]]; then
  echo "no clang with C++23 std::expected found: fuzzing skipped" >&2
  exit 0
fi
cc="${cxx/clang++/clang}"
build="$root/build-fuzz"
# Warnings are the GCC build's gate; clang with GCC 12's library warns about library code.
# The engine itself carries the coverage instrumentation the fuzzer steers by.
CC="$cc" CXX="$cxx" cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DVARNELLE_BUILD_GUI=OFF -DVARNELLE_BUILD_TESTS=OFF -DVARNELLE_BUILD_BENCH=OFF \
  -DVARNELLE_WERROR=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target $(cd "$root/fuzz" && ls *_fuzz.cpp | sed "s/\.cpp$//") >/dev/null
shopt -s nullglob
for fuzzer in "$build"/bin/*_fuzz; do
  echo "fuzzing $(basename "$fuzzer") for ${seconds}s" >&2
  "$fuzzer" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=0 2>&1 | tail -n 2 >&2
done
