#!/bin/sh
# Captures the encoder's text of a real 4-file MP4 batch (5, 20, 40 and 80 s of 1280x720 with
# sound), once shortest first and once longest first, for the batch clock's replay tests:
#
#     tools/capture_batch_clock.sh <build folder> <name>
#
# writes tests/conversion/captures/mp4-720p-<name>-{shortest,longest}-first.jsonl.gz, which
# TestBatchClock replays (every capture in that folder). The captures there are named
# "quiet-N" when the machine had nothing else to do and "busy-N" when it was shared; the test
# tells them apart by the load average each capture's first line records.
#
# The sources are made here with the encoder's lavfi sources; TestBatchClock --capture runs
# them as the batch engine does (the program's own MP4 arguments, the next files' probes beside
# the current encode) and writes each piece of text with the time it arrived. Each capture's
# first line says when it was made and the machine's load then: the encoder's pace is the
# machine's.
set -eu
build=${1:?usage: capture_batch_clock.sh <build folder> <name>}
name=${2:?usage: capture_batch_clock.sh <build folder> <name>}
ffmpeg=${TQ_FFMPEG:-ffmpeg}
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/tests/conversion/captures"
program="$build/tests/conversion/TestBatchClock"
[ -x "$program" ] || { echo "build TestBatchClock in $build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for seconds in 5 20 40 80; do
    "$ffmpeg" -nostdin -v error -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
        -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -c:a aac -b:a 128k \
        "$work/$(printf 'clip%02d.mp4' "$seconds")"
done

mkdir -p "$out"
capture() { # order, sources...
    order=$1
    shift
    TQ_FFMPEG="$ffmpeg" "$program" --capture "$work/capture.jsonl" "$@"
    gzip -9n -c "$work/capture.jsonl" >"$out/mp4-720p-$name-$order-first.jsonl.gz"
}
capture shortest "$work/clip05.mp4" "$work/clip20.mp4" "$work/clip40.mp4" "$work/clip80.mp4"
capture longest "$work/clip80.mp4" "$work/clip40.mp4" "$work/clip20.mp4" "$work/clip05.mp4"
ls -l "$out"
