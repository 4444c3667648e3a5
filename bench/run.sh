#!/bin/sh
# Builds the benchmarks in Release and runs them, each against its reference in the same run:
# Blowfish against OpenSSL's, the console reading alone, the console view under 20 MiB of text
# without line breaks against the same text in lines, and conversions through the window
# against the same encoder commands run by hand (plus the console under a long run), and
# settings files of 100 MB against a normal record; and the 1080p sources encoded with the
# arguments built from the probe against the arguments as they were; a drop of 150,000 files
# into the walk, the batch engine and the window against find; and, on an X display, the
# program's start-up to its window shown, its first frame and its close against a bare Qt
# window's.
# Usage: bench/run.sh [build folder] [Google Benchmark flags for the Blowfish comparison...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-bench"}
[ $# -gt 0 ] && shift
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=ON
cmake --build "$build" --target bench_blowfish bench_console bench_console_view bench_overhead \
  bench_settings bench_encode bench_intake bench_intake_window bench_startup bench_startup_bare \
  bench_startup_bare_text TrevaloQuelvane
"$build/bench/bench_blowfish" "$@"
"$build/bench/console/bench_console"
QT_QPA_PLATFORM=offscreen "$build/bench/console/bench_console_view"
QT_QPA_PLATFORM=offscreen "$build/bench/overhead/bench_overhead" 3 100000
"$build/bench/settings/bench_settings"
"$build/bench/encode/bench_encode"
"$build/bench/intake/bench_intake" 3
"$build/bench/intake/bench_intake_window" 3
# Start-up against a bare Qt window: needs an X display.
if [ -n "${DISPLAY:-}" ]; then
  for bare in bench_startup_bare bench_startup_bare_text; do
    "$build/bench/startup/bench_startup" "$build/TrevaloQuelvane.app/Contents/MacOS/TrevaloQuelvane" \
      "$build/bench/startup/$bare" 7
  done
else
  echo "bench_startup left out: no X display (DISPLAY)"
fi
