#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and runs each for
# the given number of seconds (default 60), printing how many inputs each one executed.
#
#     bash fuzz/run.sh [seconds [target...]]
#
# The build folder is build-fuzz/ beside the sources (TQ_FUZZ_BUILD overrides it). Inputs
# that crash are written to <build>/artifacts/; the corpora grow in <build>/corpus/.
set -uo pipefail

seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TQ_FUZZ_BUILD:-$root/build-fuzz}
targets=(FuzzINIRead FuzzDecryptText FuzzConsoleText)
[ $# -gt 1 ] && targets=("${@:2}")

mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DTQ_BUILD_FUZZ=ON -DTQ_BUILD_TESTS=OFF -DTQ_BUILD_BENCH=OFF \
    >"$build/configure.log" 2>&1 || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" --target "${targets[@]}" || exit 1

# A few well-formed seeds; the first byte picks how the target uses the rest.
seed() { mkdir -p "$build/corpus/$1"; printf '%b' "$3" >"$build/corpus/$1/$2"; }
seed FuzzINIRead plain '\x00form-->ckA:1#radB:1#slC:-5#lbD:SGk=#txtE:QW5u|w:int;;1#s:str;;SGk=#c:color;;1,2,3#\n'
seed FuzzINIRead encrypt '\x02FORM-->ckA:0#txtE:|b:bool;;1#\n'
seed FuzzDecryptText hex '\x01A1B2C3D4E5F60718\r\n0011223344556677'
seed FuzzDecryptText base64 '\x11QUJDREVGR0g=\nSElKS0xNTk8='
seed FuzzConsoleText probe-encode '\x01  Duration: 00:00:0\x004.00, start: 0.000000\x01frame=   25 time=00:00:01.00\x00 bitrate=N/A time=00:00:0\x003.50 speed=2x'
seed FuzzConsoleText no-duration '\x00  Duration: N/A, bitrate: N/A\x01size=N/A time=-00:00:00.02\x00time=N/A'

# Per-target extra options: the console target gets its markers as a dictionary.
extra_FuzzConsoleText=(-dict="$root/fuzz/console.dict")

mkdir -p "$build/artifacts"
# The project's leak suppressions: caches of system libraries (fontconfig's, loaded on the
# first label text) that live until the process ends and would be reported against an input.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in "${targets[@]}"; do
    log="$build/$target.log"
    echo "== $target: $seconds s"
    extra="extra_${target}[@]"
    "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 ${!extra+"${!extra}"} \
        -artifact_prefix="$build/artifacts/$target-" "$build/corpus/$target" >"$log" 2>&1
    rc=$?
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$log"
    echo "$target: exit $rc, corpus $(ls "$build/corpus/$target" | wc -l) inputs"
    if [ $rc -ne 0 ]; then
        grep -E "ERROR|SUMMARY|Test unit written" "$log"
        status=1
    fi
done
exit $status
