#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer (the
# TQ_SANITIZE option) in a build folder of its own and runs it with ctest. The first
# sanitizer report ends the process that made it, so a finding fails its test.
#
#     bash scripts/sanitize.sh [ctest arguments...]
#
# The build folder is build-asan/ beside the sources (TQ_ASAN_BUILD overrides it). Debug
# with -O1: the reports keep their lines, and the encoder runs of the tests stay quick.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TQ_ASAN_BUILD:-$root/build-asan}
jobs=${TQ_JOBS:-2}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DTQ_SANITIZE=ON -DTQ_BUILD_TESTS=ON -DTQ_BUILD_BENCH=OFF -DTQ_BUILD_FUZZ=OFF
cmake --build "$build" -j "$jobs"

# Leak reports are kept, except for the process-wide caches of system libraries listed in
# scripts/lsan.supp (fontconfig, libdbus), which they free only at the process's end or never.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
