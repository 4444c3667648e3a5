#!/usr/bin/env bash
# The ways a session ends other than by the window's close button, taken for real with the
# built application on a virtual X display of its own: SIGTERM, SIGINT and SIGHUP sent while
# it encodes, to the program alone and to its whole process group (as a terminal's Ctrl+C or
# hang-up does); several signals in a row; a signal while the folder chooser, the options
# dialog or the missing-encoder warning is open; just after a folder of 100,000 files is
# dropped; a kill -9 during an encode, then the next start; and the X server going away.
#
#     bash tests/acceptance/signals.sh <build folder>
#
# After every signal: status 0, no encoder left, nothing new beside the source (no output, no
# unfinished file), the source byte for byte unchanged, and the settings written (each session
# chooses a format other than the one saved before, so an unwritten main.ini shows as
# unchanged). A last session starts with the saved settings alone and converts a short clip
# with them. When the X server goes away the toolkit ends the program with status 1; the
# encoder must not survive it nor leave a file.
#
# Needs Xvfb, xdotool, setsid and the helpers built in <build folder>/tests/acceptance. The
# application folder is copied into a temporary folder first. Prints PASS or FAIL for each
# check; exits non-zero when any check fails. TQ_KEEP=1 keeps the temporary folder.
set -uo pipefail

build=$(cd "${1:?usage: signals.sh <build folder>}" && pwd) || exit 2
helpers=$build/tests/acceptance
ffmpeg=${TQ_FFMPEG:-$(command -v ffmpeg)}
ffprobe=${TQ_FFPROBE:-$(command -v ffprobe)}
source "$(dirname "$0")/common.sh"
require "$build" Xvfb xdotool setsid "$ffmpeg" "$ffprobe" "$helpers/tq_dragsource" \
    "$helpers/tq_closewindow"

work=$(mktemp -d "${TMPDIR:-/tmp}/tq-signals.XXXXXX")
app=$work/TrevaloQuelvane.app
exe=$app/Contents/MacOS/TrevaloQuelvane
resources=$app/Contents/Resources
app_pid=
drag_pids=()

# Processes of this run that must not outlive it: anything whose command line names the work
# folder (an encoder left by a faulty program), then what the script started itself.
leftovers() { pgrep -f -- "$work" 2>/dev/null | grep -vx "$$"; }
cleanup() {
    local pid
    for pid in $(leftovers) $app_pid "${drag_pids[@]}" "${display_pids[@]}"; do
        kill -KILL "$pid" 2>/dev/null
    done
    wait 2>/dev/null
    if [ "${TQ_KEEP:-0}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT



mkdir -p "$work/home" "$work/runtime" "$work/short"
chmod 700 "$work/runtime"
# English, a home of its own, and the three signals at their default action, as for a
# program started from a terminal (a shell without job control starts background jobs with
# SIGINT ignored, which the program then keeps ignoring).
env_args=(-u LANGUAGE -u LC_MESSAGES LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8 HOME="$work/home"
          XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb)

cp -a "$build/TrevaloQuelvane.app" "$app"
rm -f "$resources/main.ini" "$resources/opt.ini"

# A clip long enough that every format is still being encoded seconds after it starts.
master=$work/master.avi
"$ffmpeg" -v error -y -f lavfi -i "testsrc=size=1280x720:rate=25:duration=60" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=60" -shortest \
    -c:v mpeg4 -q:v 6 -c:a pcm_s16le "$master" || { echo "FAIL: cannot make the clip"; exit 1; }
"$ffmpeg" -v error -y -f lavfi -i "testsrc=size=320x240:rate=25:duration=1" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=1" -shortest \
    -c:v mpeg4 -c:a pcm_s16le "$work/short/short.avi" || exit 1

# --- driving the application --------------------------------------------------------------
app_log=
win=
WX=0
WY=0

# start_app <log name> [env option...]: the program in a session and process group of its
# own (setsid), so that "the whole group" means the program and what it starts.
start_app() {
    local name=$1
    shift
    app_log=$work/$name.log
    setsid env --default-signal=HUP,INT,TERM "$@" "${env_args[@]}" "$exe" >"$app_log" 2>&1 &
    app_pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" \
        --name '^-= Trevalo Quelvane =-$' 2>/dev/null | head -n1)
    [ -n "$win" ] || return 1
    [ "$(ps -o pgid= -p "$app_pid" | tr -d ' ')" = "$app_pid" ] || return 1
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$win")"
    WX=$X WY=$Y
}

click() {
    xdotool mousemove $((WX + $1)) $((WY + $2)) click 1
    sleep 0.4
}

# Each format's button (the middle of its label), output name and video encoder.
declare -A format_button=([mp4]="202 16" [dv]="282 16" [apple]="372 16")
declare -A format_suffix=([mp4]="_[MP4].mov" [dv]="_[DV].mov" [apple]="_[VURirUvi].mov")
declare -A format_codec=([mp4]=libx264 [dv]=dvvideo [apple]=prores)

dialog_window() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$w" != "$win" ] && { echo "$w"; return 0; }
    done
    return 1
}
wait_dialog() {
    for _ in $(seq 100); do
        dialog_window >/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# drop <file>: a real drag from another program onto the console. Returns once the drop is
# taken; the drag source quits by itself a few seconds later.
drop() {
    setsid env "${env_args[@]}" "$helpers/tq_dragsource" 20 780 "$1" >"$work/drag.log" 2>&1 &
    local drag=$!
    drag_pids+=("$drag")
    timeout 10 xdotool search --sync --onlyvisible --pid "$drag" --name '^tq drag source$' \
        >/dev/null 2>&1 || return 1
    drag_to_console
    for _ in $(seq 50); do
        grep -q "drag ended: " "$work/drag.log" && break
        sleep 0.1
    done
    grep -q "drag ended: " "$work/drag.log" && ! grep -q "drag ended: ignored" "$work/drag.log"
}

# wait_encoding <format>: until the program's encode run (not its probe) is writing its
# file, seen growing, with the format's encoder; sets enc_pid and enc_file (the run's last
# argument).
wait_encoding() {
    local pid size=-1 now
    local -a args
    enc_pid='' enc_file=''
    for _ in $(seq 300); do
        if [ -z "$enc_pid" ]; then
            for pid in $(pgrep -P "$app_pid" 2>/dev/null); do
                mapfile -d '' args <"/proc/$pid/cmdline" 2>/dev/null || continue
                if printf '%s\n' "${args[@]}" | grep -qx -e -vcodec -e -c:v; then
                    printf '%s\n' "${args[@]}" | grep -qx "${format_codec[$1]}" || return 1
                    enc_pid=$pid enc_file=${args[-1]}
                fi
            done
        elif now=$(stat -c %s "$enc_file" 2>/dev/null) && [ "$now" -gt 0 ]; then
            [ "$size" -ge 0 ] && [ "$now" -gt "$size" ] && return 0
            size=$now
        fi
        sleep 0.1
    done
    return 1
}

# wait_exit <seconds>: until the program has ended; sets status.
wait_exit() {
    status=
    for _ in $(seq $(($1 * 10))); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$app_pid" 2>/dev/null && return 1
    wait "$app_pid"
    status=$?
    app_pid=
}

# no_encoder_left <folder>: no process works on the folder's files (given a moment, as a
# killed process takes a little while to go).
no_encoder_left() {
    for _ in $(seq 30); do
        [ -z "$(pgrep -f -- "$1")" ] && return 0
        sleep 0.1
    done
    # Not to disturb the next session.
    pgrep -f -- "$1" | xargs -r kill -KILL 2>/dev/null
    return 1
}

md5_of() { if [ -e "$1" ]; then md5sum <"$1" | cut -d' ' -f1; else echo absent; fi; }

# The names in a folder, hidden ones too, on one line.
listing() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort | tr '\n' ' '; }
# only_source <folder>: the folder holds the source and nothing else.
only_source() { [ "$(listing "$1")" = "clip.avi " ]; }

# ends_with_status_0 <label>: the program ends within 20 seconds with status 0 (killed and
# said otherwise).
ends_with_status_0() {
    if ! wait_exit 20; then
        fail "$1: the program ends within 20 seconds"
        kill -KILL "$app_pid"
        wait "$app_pid" 2>/dev/null
        app_pid=
    elif [ "$status" -eq 0 ]; then
        pass "$1: the program ends with status 0"
    else
        fail "$1: the program ends with status 0" "status $status; $(tail -n 5 "$app_log" | tr '\n' ' ')"
    fi
}

# encoding_in <session> <folder> <format> <label>: a folder holding a copy of the long clip
# (source_md5 its sum), the program started, the format chosen, the clip dropped and its
# encode run seen writing. Fails only when the program does not show its window.
encoding_in() {
    local name=$1 label=$4
    folder=$2
    mkdir -p "$folder"
    cp "$master" "$folder/clip.avi"
    source_md5=$(md5_of "$folder/clip.avi")
    start_app "$name" || return 1
    # shellcheck disable=SC2086
    click ${format_button[$3]}
    check "$label: the clip is taken and its encode runs" drop "$folder/clip.avi"
    check "$label: the encoder writes its file, in $3" wait_encoding "$3"
}

# session <name> <format> <how> <signal target> <signal...>
#   how: encode  -- the signal comes while the clip is being encoded
#        nohup   -- the same, started with SIGHUP ignored: a SIGHUP first must change nothing
#        chooser -- while the folder chooser is open
#        options -- while the options dialog is open, level 3 pressed but not confirmed
#        warning -- while the missing-encoder warning is shown
#   signal target: alone (the program's process) or group (its whole process group)
session() {
    local name=$1 format=$2 how=$3 target=$4
    shift 4
    local signals=("$@") folder=$work/$name
    echo "== $name: ${signals[*]} to the $( [ "$target" = group ] && echo "whole group" || echo "program alone") ($format, $how)"
    mkdir -p "$folder"
    cp "$master" "$folder/clip.avi"
    local source_md5 final main_before opt_before
    source_md5=$(md5_of "$folder/clip.avi")
    final=$folder/clip${format_suffix[$format]}
    main_before=$(md5_of "$resources/main.ini")
    opt_before=$(md5_of "$resources/opt.ini")

    local extra=()
    [ "$how" = nohup ] && extra=(--ignore-signal=HUP)
    if [ "$how" = warning ]; then
        mv "$resources/106" "$resources/106.off"
        mv "$resources/107" "$resources/107.off"
    fi
    if ! start_app "$name" "${extra[@]}"; then
        fail "$name: the application shows its window" "$(cat "$app_log")"
        return
    fi
    # shellcheck disable=SC2086
    click ${format_button[$format]}
    case $how in
    encode | nohup)
        check "$name: the clip is taken and its encode runs" drop "$folder/clip.avi"
        check "$name: the encoder writes its file, in $format" wait_encoding "$format"
        ;;
    chooser)
        click 62 42 # "Destination..."
        check "$name: the folder chooser is open" wait_dialog
        ;;
    options)
        click 454 15 # "option"
        if wait_dialog; then
            pass "$name: the options dialog is open"
            eval "$(xdotool getwindowgeometry --shell "$(dialog_window)")"
            xdotool mousemove $((X + 15 + 2 * 89 + 8)) $((Y + 44)) click 1 # Level 3
            sleep 0.4
        else
            fail "$name: the options dialog is open"
        fi
        ;;
    warning)
        check "$name: the clip is taken" drop "$folder/clip.avi"
        check "$name: the missing-encoder warning is shown" wait_dialog
        ;;
    esac
    if [ "$how" = nohup ]; then
        kill -HUP "$app_pid"
        sleep 1
        check "$name: with SIGHUP ignored from the start, SIGHUP leaves the program encoding" \
            kill -0 "$app_pid" "$enc_pid"
    fi

    local signal pids=$app_pid
    [ "$target" = group ] && pids=-$app_pid
    # Back to back: the later ones land while the first is being handled.
    for signal in "${signals[@]}"; do
        kill -s "$signal" -- "$pids"
    done
    ends_with_status_0 "$name"
    if [ ${#signals[@]} -gt 1 ]; then
        check "$name: the signals after the first are left aside while the program closes" \
            test "$(grep -c "received while closing" "$app_log")" -eq $((${#signals[@]} - 1))
    fi
    if [ "$how" = warning ]; then
        mv "$resources/106.off" "$resources/106"
        mv "$resources/107.off" "$resources/107"
    fi

    check "$name: no encoder is left" no_encoder_left "$folder"
    check "$name: nothing under the output's name ${final##*/}" test ! -e "$final"
    check "$name: nothing new beside the source (found: $(listing "$folder"))" only_source "$folder"
    check "$name: the source is byte for byte unchanged" test "$(md5_of "$folder/clip.avi")" = "$source_md5"
    check "$name: the settings are written (main.ini changed)" \
        test "$(md5_of "$resources/main.ini")" != "$main_before" -a -s "$resources/main.ini"
    if [ "$how" = options ]; then
        check "$name: the dialog's level is written (opt.ini changed)" \
            test "$(md5_of "$resources/opt.ini")" != "$opt_before" -a -s "$resources/opt.ini"
    fi
    rm -rf "$folder"
}

start_display || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
echo "display $DISPLAY, work folder $work"

# Each session chooses a format other than the one the session before saved.
session term-alone apple nohup alone TERM
session int-alone dv encode alone INT
session hup-alone mp4 encode alone HUP
session term-group apple encode group TERM
session int-group dv encode group INT
session hup-group mp4 encode group HUP
# A logout: the terminal's hang-up and the session manager's TERM, then Ctrl+C for good
# measure, while the first is being handled.
session burst-group apple encode group HUP TERM INT
session warning-int mp4 warning alone INT
session chooser-term dv chooser alone TERM
session options-hup apple options group HUP

# --- the settings come back ---------------------------------------------------------------
echo "== the saved settings come back"
if start_app restored; then
    out=$work/short/short${format_suffix[apple]}
    check "restored: the clip is taken" drop "$work/short/short.avi"
    for _ in $(seq 300); do
        [ -s "$out" ] && [ -z "$(pgrep -P "$app_pid")" ] && break
        sleep 0.1
    done
    got=$("$ffprobe" -v error -select_streams v:0 -show_entries stream=codec_name,profile \
        -of csv=p=0 "$out" 2>/dev/null)
    check "restored: ProRes at level 3 as the last session left it (got '$got')" \
        test "$got" = "prores,HQ"
    "$helpers/tq_closewindow" "$win"
    wait_exit 20 && check "restored: closing the window ends the program with status 0" \
        test "$status" -eq 0
else
    fail "restored: the application starts again" "$(cat "$app_log")"
fi

# --- a signal while a large dropped folder is read ------------------------------------------
# 100,000 files in nested folders, dragged in as one folder; SIGTERM follows the drop at once,
# while the folder is still being read (or its first files probed).
echo "== SIGTERM just after a folder of 100,000 files is dropped"
big=$work/big
python3 - "$big" <<'PY'
import os, sys
top = sys.argv[1]
for d in range(100):
    folder = os.path.join(top, "day%03d" % d)
    os.makedirs(folder)
    for f in range(1000):
        open(os.path.join(folder, "clip%04d.avi" % f), "wb").close()
PY
big_before=$(find "$big" | LC_ALL=C sort | md5sum | cut -d' ' -f1)
main_before=$(md5_of "$resources/main.ini")
if start_app bigwalk; then
    # shellcheck disable=SC2086
    click ${format_button[dv]}
    check "big walk: the folder is taken" drop "$big"
    kill -TERM "$app_pid"
    ends_with_status_0 "big walk"
    check "big walk: no encoder is left" no_encoder_left "$big"
    check "big walk: nothing new or gone in the folder" \
        test "$(find "$big" | LC_ALL=C sort | md5sum | cut -d' ' -f1)" = "$big_before"
    check "big walk: the settings are written (main.ini changed)" \
        test "$(md5_of "$resources/main.ini")" != "$main_before" -a -s "$resources/main.ini"
else
    fail "big walk: the application shows its window" "$(cat "$app_log")"
fi
rm -rf "$big"

# --- kill -9 during an encode, then the next start ----------------------------------------
# A kill leaves no chance to clean up: the encoder goes with the program, its hidden work file
# stays. The next batch the program runs in that folder removes it.
echo "== kill -9 during an encode, then the next start and a batch in that folder"
hidden() { find "$folder" -maxdepth 1 -name '.*.part.mov' -printf '%f\n'; }
if encoding_in killed "$work/killed" mp4 "kill -9"; then
    kill -KILL "$app_pid"
    wait "$app_pid" 2>/dev/null
    app_pid=
    check "kill -9: no encoder is left" no_encoder_left "$folder"
    echo "note: kill -9: left in the folder: $(hidden | tr '\n' ' ')"
    cp "$work/short/short.avi" "$folder/short.avi"
    if start_app after-kill; then
        # shellcheck disable=SC2086
        click ${format_button[mp4]}
        check "after the kill: a clip of that folder is taken" drop "$folder/short.avi"
        check "after the kill: its output is written" wait_outputs "$folder/short_[MP4].mov"
        check "after the kill: no hidden work file is left (found: $(hidden | tr '\n' ' '))" \
            test -z "$(hidden)"
        check "after the kill: the first source is byte for byte unchanged" \
            test "$(md5_of "$folder/clip.avi")" = "$source_md5"
        check "after the kill: nothing under the killed run's output name" \
            test ! -e "$folder/clip_[MP4].mov"
        "$helpers/tq_closewindow" "$win"
        wait_exit 20 && check "after the kill: closing ends the program with status 0" \
            test "$status" -eq 0
    else
        fail "after the kill: the application starts again" "$(cat "$app_log")"
    fi
else
    fail "kill -9: the application shows its window" "$(cat "$app_log")"
fi
rm -rf "$folder"

# --- the X server goes away ---------------------------------------------------------------
echo "== the X server goes away while the clip is encoded"
main_before=$(md5_of "$resources/main.ini")
start_display || fail "a second X display starts"
if encoding_in xloss "$work/xloss" mp4 "X loss"; then
    kill -TERM "$display_pid"
    if wait_exit 20; then
        pass "X loss: the program ends (status $status: $(grep -m1 -i "x11 connection" "$app_log"))"
    else
        fail "X loss: the program ends within 20 seconds"
    fi
    check "X loss: no encoder is left" no_encoder_left "$folder"
    check "X loss: nothing under the output's name" test ! -e "$folder/clip${format_suffix[mp4]}"
    check "X loss: nothing new beside the source (found: $(listing "$folder"))" only_source "$folder"
    check "X loss: the source is byte for byte unchanged" test "$(md5_of "$folder/clip.avi")" = "$source_md5"
    echo "note: X loss: main.ini $( [ "$(md5_of "$resources/main.ini")" = "$main_before" ] && echo unchanged || echo changed)"
else
    fail "X loss: the application shows its window" "$(cat "$app_log")"
fi

echo "== $((checks - failures)) of $checks checks passed"
[ $failures -eq 0 ]
