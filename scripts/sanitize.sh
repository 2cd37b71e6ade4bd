#!/usr/bin/env bash
# Builds the engine and its tests with AddressSanitizer and UBSan and runs them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-asan"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVARNELLE_SANITIZE=ON \
  -DVARNELLE_BUILD_GUI=OFF -DVARNELLE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target varnelle_core_tests varnelle_cli_tests varnelle-cli >/dev/null
# Use after return too: a value bound from a temporary that is gone when a statement runs.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/bin/varnelle_core_tests" --gtest_brief=1
"$build/bin/varnelle_cli_tests" --gtest_brief=1
