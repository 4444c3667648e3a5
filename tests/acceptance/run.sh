#!/usr/bin/env bash
# A user's session with the built application, on a virtual X display of its own:
# real mouse clicks on the format buttons and the options dialog, real drags of clips from
# another program onto the console, the window closed as a window manager closes it, the
# application started again with the settings it saved. Every output is checked with ffprobe.
#
#     bash tests/acceptance/run.sh <build folder>
#
# Needs Xvfb and xdotool; the helpers tq_dragsource, tq_closewindow and tq_pixel are built in
# <build folder>/tests/acceptance. The application folder is copied into a
# temporary folder first, so the settings files are written there and the build tree is
# left as it was. Prints PASS or FAIL for each check; exits non-zero when any check fails.
# TQ_KEEP=1 keeps the temporary folder (logs, and screenshots when ImageMagick's import is
# there) for a look afterwards.
set -uo pipefail

build=$(cd "${1:?usage: run.sh <build folder>}" && pwd) || exit 2
helpers=$build/tests/acceptance
ffmpeg=${TQ_FFMPEG:-$(command -v ffmpeg)}
ffprobe=${TQ_FFPROBE:-$(command -v ffprobe)}
source "$(dirname "$0")/common.sh"
require "$build" Xvfb xdotool "$ffmpeg" "$ffprobe" "$helpers/tq_dragsource" \
    "$helpers/tq_closewindow" "$helpers/tq_pixel"

work=$(mktemp -d "${TMPDIR:-/tmp}/tq-acceptance.XXXXXX")
app=$work/TrevaloQuelvane.app
exe=$app/Contents/MacOS/TrevaloQuelvane
resources=$app/Contents/Resources
clips=$work/clips
dest="$work/dest folder"
app_pid=
drag_pid=

cleanup() {
    for pid in $drag_pid $app_pid "${display_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    if [ "${TQ_KEEP:-0}" = 1 ]; then
        echo "kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT

# --- the virtual display -----------------------------------------------------------------
if ! start_display; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
echo "display $DISPLAY, work folder $work"

# The application and the drag source run in English, with a home of their own.
mkdir -p "$work/home" "$work/runtime" "$clips" "$dest"
chmod 700 "$work/runtime"
run_env=(env -u LANGUAGE -u LC_MESSAGES LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 HOME="$work/home"
         XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb)
drag_env=("${run_env[@]}")

# --- the application folder, copied -------------------------------------------------------
cp -a "$build/TrevaloQuelvane.app" "$app"
rm -f "$resources/main.ini" "$resources/opt.ini"
build_resources_before=$(ls -la --time-style=full-iso "$build/TrevaloQuelvane.app/Contents/Resources")

# --- clips, made by ffmpeg from its test sources -------------------------------------------
make_clip() { # make_clip <file> <seconds> <size> <rate> <codec arguments...>
    local file=$1 seconds=$2 size=$3 rate=$4
    shift 4
    "$ffmpeg" -v error -y -f lavfi -i "testsrc=size=$size:rate=$rate:duration=$seconds" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$seconds" -shortest "$@" "$file"
}
make_clip "$clips/clip one.mp4" 3 320x240 25 -c:v libx264 -pix_fmt yuv420p -c:a aac
make_clip "$clips/dv source.mov" 2 352x288 30 -c:v mpeg4 -c:a pcm_s16le
make_clip "$clips/pro a.mkv" 2 320x240 25 -c:v libx264 -pix_fmt yuv420p -c:a aac
make_clip "$clips/pro b.avi" 2 176x144 24 -c:v mpeg4 -c:a pcm_s16le
make_clip "$clips/again.mp4" 2 320x240 25 -c:v libx264 -pix_fmt yuv420p -c:a aac
sources=("$clips/clip one.mp4" "$clips/dv source.mov" "$clips/pro a.mkv" "$clips/pro b.avi" "$clips/again.mp4")
sums_before=$(cd "$clips" && md5sum -- "${sources[@]##*/}")

# --- driving the application --------------------------------------------------------------
app_log=
win=  # the conversion window's X id
WX=0  # its content's position on the screen
WY=0

start_app() { # start_app <log name>
    app_log=$work/$1.log
    "${run_env[@]}" "$exe" >"$app_log" 2>&1 &
    app_pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^-= Trevalo Quelvane =-$' | head -n1)
    [ -n "$win" ] || return 1
    sleep 0.5 # let the first paint happen
    window_position
}

window_position() {
    eval "$(xdotool getwindowgeometry --shell "$win")"
    WX=$X WY=$Y WW=$WIDTH WH=$HEIGHT
}

# click <x> <y>: a real left click at a point given in the conversion window's coordinates.
click() {
    xdotool mousemove $((WX + $1)) $((WY + $2)) click 1
    sleep 0.4
}

# The colour of one screen pixel, as #RRGGBB.
pixel() { "$helpers/tq_pixel" "$1" "$2"; }

screenshot() {
    if [ "${TQ_KEEP:-0}" = 1 ] && command -v import >/dev/null; then
        import -window root "$work/$1.png" 2>/dev/null
    fi
    return 0
}

# The options dialog's window, if one is shown: the application's visible window that is
# not the conversion window.
dialog_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$w" != "$win" ] && { echo "$w"; return 0; }
    done
    return 1
}

wait_dialog() { # wait_dialog shown|gone
    for _ in $(seq 100); do
        if dialog_window >/dev/null; then [ "$1" = shown ] && return 0
        else [ "$1" = gone ] && return 0; fi
        sleep 0.1
    done
    return 1
}

# option_level <1..3>: opens the options dialog with the "option" button, presses the
# level's button and "OK". Fails when no dialog opens or it does not close.
option_level() {
    click 454 15 # "option"
    wait_dialog shown || return 1
    local d
    d=$(dialog_window)
    eval "$(xdotool getwindowgeometry --shell "$d")"
    local left=$((X + 15 + ($1 - 1) * 89 + 8)) top=$((Y + 44))
    xdotool mousemove "$left" "$top" click 1
    sleep 0.4
    xdotool mousemove $((X + 141)) $((Y + 114)) click 1 # "OK"
    wait_dialog gone
}

# choose_destination <folder>: "Destination...", the folder's path typed into the chooser's
# field, then "Choose" (pressed again while the field's completion list takes the click).
choose_destination() {
    click 62 42 # "Destination..."
    wait_dialog shown || return 1
    local d
    d=$(dialog_window)
    eval "$(xdotool getwindowgeometry --shell "$d")"
    xdotool mousemove $((X + 310)) $((Y + HEIGHT - 54)) click 1
    sleep 0.3
    xdotool type --delay 10 "$1"
    sleep 0.5
    for _ in 1 2 3; do
        xdotool mousemove $((X + WIDTH - 52)) $((Y + HEIGHT - 54)) click 1
        wait_dialog gone && return 0
    done
    return 1
}

# drop <file>...: a real drag from the drag source to the middle of the console.
# probe <file> <stream selector> <entries>: one stream's fields, comma-separated.
probe() {
    "$ffprobe" -v error -select_streams "$2" -show_entries "stream=$3" -of csv=p=0 "$1" 2>/dev/null |
        head -n1
}
duration() { "$ffprobe" -v error -show_entries format=duration -of csv=p=0 "$1" 2>/dev/null; }

# expect_probe <description> <file> <selector> <entries> <expected>
expect_probe() {
    local got
    got=$(probe "$2" "$3" "$4")
    if [ "$got" = "$5" ]; then pass "$1 ($4 = $got)"; else fail "$1" "$4: expected '$5', got '$got'"; fi
}

# expect_duration <description> <file> <seconds>: within a quarter second.
expect_duration() {
    local got
    got=$(duration "$2")
    if awk -v g="${got:-0}" -v w="$3" 'BEGIN { d = g - w; exit !(d < 0.25 && d > -0.25) }'; then
        pass "$1 (duration $got s)"
    else
        fail "$1" "duration: expected about $3 s, got '$got'"
    fi
}

# --- first session: no settings yet -------------------------------------------------------
echo "== first session"
if ! start_app session1; then
    fail "the application shows its window" "$(cat "$work/session1.log")"
    exit 1
fi
pass "the application shows its window"
check "the window opens centred, 100 pixels above the middle: 467,213 506x274 (got $WX,$WY ${WW}x$WH)" \
    test "$WX,$WY,$WW,$WH" = "467,213,506,274"
# The screen's own background is black too: the row of controls above must not be.
console=$(pixel $((WX + 30)) $((WY + 200)))
controls=$(pixel $((WX + 5)) $((WY + 57)))
check "the window is drawn: a black console (got $console) below a light row of controls (got $controls)" \
    test "$console" = "#000000" -a "$controls" != "#000000" -a -n "$controls"
screenshot session1-start

click 454 15 # "option" while MP4 is selected
sleep 1.5
if dialog_window >/dev/null; then fail "the option button does nothing while MP4 is selected"
else pass "the option button does nothing while MP4 is selected"; fi

# MP4
click 147 16 # MP4
out_mp4="$clips/clip one_[MP4].mov"
check "a drag of one clip from another program is taken by the console as a copy" drop "$clips/clip one.mp4"
check "MP4: the output appears and the encoder ends" wait_outputs "$out_mp4"
expect_probe "MP4 output: H.264 video" "$out_mp4" v:0 codec_name,width,height h264,320,240
expect_probe "MP4 output: AAC audio, stereo, 44.1 kHz" "$out_mp4" a:0 codec_name,sample_rate,channels aac,44100,2
expect_duration "MP4 output: full length" "$out_mp4" 3
screenshot session1-mp4

# DV
click 254 16 # DV
out_dv="$clips/dv source_[DV].mov"
check "DV: the drag is accepted" drop "$clips/dv source.mov"
check "DV: the output appears and the encoder ends" wait_outputs "$out_dv"
expect_probe "DV output: DV PAL video" "$out_dv" v:0 codec_name,width,height,r_frame_rate dvvideo,720,576,25/1
expect_probe "DV output: 16-bit PCM audio, stereo, 48 kHz" "$out_dv" a:0 codec_name,sample_rate,channels pcm_s16le,48000,2
expect_duration "DV output: full length" "$out_dv" 2

# ProRes, level 3, two clips in one drop, into a destination folder
click 303 16 # APPLE VURirUvi
check "ProRes: the option button opens the dialog; Level 3 and OK close it" option_level 3
check "the destination folder is chosen in the folder chooser" choose_destination "$dest"
out_a="$dest/pro a_[VURirUvi].mov"
out_b="$dest/pro b_[VURirUvi].mov"
check "ProRes: a drag of two clips is accepted" drop "$clips/pro a.mkv" "$clips/pro b.avi"
check "ProRes: both outputs appear and the encoder ends" wait_outputs "$out_a" "$out_b"
expect_probe "ProRes output (first of the batch): HQ profile at level 3" "$out_a" v:0 codec_name,profile,width,height prores,HQ,320,240
expect_probe "ProRes output (second of the batch): HQ profile at level 3" "$out_b" v:0 codec_name,profile,width,height prores,HQ,176,144
expect_duration "ProRes output: full length" "$out_a" 2
screenshot session1-prores

# What the next session must find: ProRes at level 2, the destination, the window moved.
check "ProRes: Level 2 chosen in the dialog" option_level 2
xdotool windowmove "$win" 300 150
sleep 0.5
window_position
check "the window moved to 300,150 (got $WX,$WY)" test "$WX,$WY" = "300,150"
check "closing the window ends the application by itself with status 0" close_app
check "the settings files are written in the copied Resources folder" \
    test -s "$resources/main.ini" -a -s "$resources/opt.ini"

# --- second session: the settings come back ------------------------------------------------
echo "== second session"
if ! start_app session2; then
    fail "the application starts again" "$(cat "$work/session2.log")"
    exit 1
fi
pass "the application starts again"
check "the window comes back where it was left: 300,150 (got $WX,$WY)" test "$WX,$WY" = "300,150"
screenshot session2-start
# No button pressed: the format and the level come from the settings alone.
out_again="$dest/again_[VURirUvi].mov"
check "restored: the drag is accepted" drop "$clips/again.mp4"
check "restored: the output is written into the destination folder and the encoder ends" wait_outputs "$out_again"
expect_probe "restored: ProRes at level 2 (Standard profile)" "$out_again" v:0 codec_name,profile prores,Standard
if option_level 2; then pass "restored: the option button is enabled and opens the dialog"
else fail "restored: the option button is enabled and opens the dialog"; fi

# A batch that holds an earlier output of its own source: the source's output must not land
# on the second source before its turn.
batch=$work/batch
mkdir -p "$batch"
cp "$clips/again.mp4" "$batch/k.mp4"
cp "$clips/again.mp4" "$batch/k_[VURirUvi].mov"
batch_sums=$(cd "$batch" && md5sum -- *)
click 484 42 # "X": beside the sources again
check "a drag of a clip and its earlier output is accepted" drop "$batch/k.mp4" "$batch/k_[VURirUvi].mov"
check "both are converted, the first under the next free name" \
    wait_outputs "$batch/k_[VURirUvi] (2).mov" "$batch/k_[VURirUvi]_[VURirUvi].mov"
expect_probe "the first source's output" "$batch/k_[VURirUvi] (2).mov" v:0 codec_name prores
expect_probe "the second source's output" "$batch/k_[VURirUvi]_[VURirUvi].mov" v:0 codec_name prores
check "both sources of that batch are byte for byte unchanged" \
    test "$batch_sums" = "$(cd "$batch" && md5sum -- k.mp4 'k_[VURirUvi].mov')"
check "closing again ends the application by itself with status 0" close_app

# --- third session: no encoder -------------------------------------------------------------
# The warning and the quit come after the drop, from the event loop: inside the platform's
# drop handling they crashed the X11 platform plugin.
echo "== third session, without an encoder"
mv "$resources/106" "$work/106.aside"
mv "$resources/107" "$work/107.aside"
rm -f "$resources/main.ini"
if start_app session3; then
    pass "the application starts without an encoder"
    check "a drag of one clip is accepted" drop "$clips/again.mp4"
    warning=$(timeout 10 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Trevalo Quelvane$' | head -n1)
    if [ -n "$warning" ]; then
        pass "the missing-encoder warning shows"
        screenshot session3-warning
        xdotool windowfocus --sync "$warning" key Return
    else
        fail "the missing-encoder warning shows"
    fi
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app_pid" 2>/dev/null; then
        fail "the application quits after the warning"
    else
        wait "$app_pid"
        rc=$?
        app_pid=
        check "the application quits after the warning with status 0 (got $rc)" test "$rc" = 0
        check "the settings were saved on the way out" test -s "$resources/main.ini"
    fi
else
    fail "the application starts without an encoder" "$(cat "$work/session3.log")"
fi
mv "$work/106.aside" "$resources/106"
mv "$work/107.aside" "$resources/107"

# --- what must not have changed -----------------------------------------------------------
sums_after=$(cd "$clips" && md5sum -- "${sources[@]##*/}")
check "every source file is byte for byte unchanged" test "$sums_before" = "$sums_after"
# same_files <description> <folder> <name>...: the folder holds exactly these names.
same_files() {
    local what=$1 folder=$2 expected actual
    shift 2
    expected=$(printf '%s\n' "$@" | LC_ALL=C sort)
    actual=$(cd "$folder" && ls -A | LC_ALL=C sort)
    if [ "$expected" = "$actual" ]; then pass "$what"
    else fail "$what" "$(diff <(echo "$expected") <(echo "$actual") | tr '\n' ' ')"; fi
}
same_files "no other file appeared beside the sources" "$clips" "${sources[@]##*/}" \
    "${out_mp4##*/}" "${out_dv##*/}"
same_files "the destination folder holds the ProRes outputs and nothing else" "$dest" \
    "${out_a##*/}" "${out_b##*/}" "${out_again##*/}"
left=$(pgrep -f -- "$clips" 2>/dev/null | tr '\n' ' ')
check "no encoder process working on the clips is left${left:+ (left: $left)}" test -z "$left"
build_resources_after=$(ls -la --time-style=full-iso "$build/TrevaloQuelvane.app/Contents/Resources")
check "the build's own Resources folder is left as it was" test "$build_resources_before" = "$build_resources_after"

echo "== $((checks - failures)) of $checks checks passed"
[ $failures -eq 0 ]
