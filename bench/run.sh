#!/bin/sh
# Builds the benchmarks in Release and runs the Blowfish comparison.
# Usage: bench/run.sh [build folder] [Google Benchmark flags...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=ON
cmake --build "$build" --target bench_blowfish
exec "$build/bench/bench_blowfish" "$@"
