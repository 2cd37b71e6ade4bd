#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [SECONDS_PER_HARNESS]
# A crash input lands in build-fuzz/crashes/; keep it in fuzz/corpus/<harness>/ with its fix.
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
# Each fuzzer starts from the crash inputs kept in fuzz/corpus/<harness>/ and writes what it
# learns to the build folder, not the repository. The form-data reader parses untrusted
# structure (PE headers, sections, form blobs), so it gets four times as long.
for fuzzer in "$build"/bin/*_fuzz; do
  name="$(basename "$fuzzer")"
  limit="$seconds"
  [[ "$name" == form_data_fuzz ]] && limit=$((seconds * 4))
  work="$build/corpus/$name"
  kept="$root/fuzz/corpus/$name"
  mkdir -p "$work" "$build/crashes"
  corpora=("$work")
  [[ -d "$kept" ]] && corpora+=("$kept")
  echo "fuzzing $name for ${limit}s" >&2
  "$fuzzer" "${corpora[@]}" -max_total_time="$limit" -max_len=65536 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$build/crashes/$name-" 2>&1 | tail -n 2 >&2
done
