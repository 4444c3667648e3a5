#!/usr/bin/env bash
# A batch as a user lives with it, with the built application on a virtual X display and a
# session bus with the accessibility bus a screen reader turns on:
# - the accessibility tree of the window and of the options dialog: every control there with
#   its name in the interface language, and nothing that takes the focus without a name;
# - files dragged from another program while the batch probes a file and while it encodes
#   one: each drop joins the end of the batch, the position text counts it at once, and every
#   file is converted in order;
# - one drag of a folder, a file inside it and that file again, the folder holding an output
#   of an earlier batch: each file converted once, the earlier output left out;
# - a batch of 41 files with a broken one first: the summary names it with the encoder's
#   reason, the console's text copied with its context menu's "Select All" and "Copy" and
#   read back from the clipboard, and the batch's log file.
#
#     bash tests/acceptance/batch.sh <build folder> [en|fr]
#
# The encoder is the real one behind a wrapper that writes down each run and holds a probe
# run while the file "hold" exists, so that a drop can land during the probe. Controls are
# found through the accessibility tree and pressed with real clicks. Needs Xvfb, xdotool,
# xclip, dbus-daemon, at-spi2-core and python3-pyatspi. Prints PASS or FAIL for each check;
# exits non-zero when any check fails. TQ_KEEP=1 keeps the temporary folder, with
# screenshots when ImageMagick's import is there.
set -uo pipefail

build=$(cd "${1:?usage: batch.sh <build folder> [en|fr]}" && pwd) || exit 2
language=${2:-en}
helpers=$build/tests/acceptance
atspi=$(cd "$(dirname "$0")" && pwd)/atspi.py
launcher=/usr/libexec/at-spi-bus-launcher
ffmpeg=${TQ_FFMPEG:-$(command -v ffmpeg)}
ffprobe=${TQ_FFPROBE:-$(command -v ffprobe)}
source "$(dirname "$0")/common.sh"
require "$build" Xvfb xdotool xclip dbus-daemon dbus-send "$launcher" "$ffmpeg" "$ffprobe" \
    "$helpers/tq_dragsource" "$helpers/tq_closewindow"
if ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "FAIL: needed Python module missing: pyatspi (python3-pyatspi)"
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tq-batch.XXXXXX")
app=$work/TrevaloQuelvane.app
exe=$app/Contents/MacOS/TrevaloQuelvane
resources=$app/Contents/Resources
clips=$work/clips
app_pid=
drag_pid=
bus_pid=
launcher_pid=

cleanup() {
    local pid
    for pid in $drag_pid $app_pid $launcher_pid $bus_pid "${display_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    pgrep -f -- "$work" | xargs -r kill -KILL 2>/dev/null
    if [ "${TQ_KEEP:-0}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# --- the texts of the interface language ---------------------------------------------------
if [ "$language" = fr ]; then
    locale=fr_FR.UTF-8
    position='Encodage en cours => Fichier '
    summary_heading='Non converti(s) : 1 fichier(s)'
    left_out='Laissé(s) de côté, sortie(s) de ce programme : 1 fichier(s)'
    main_controls=("radio button|MP4 (h.264)" "radio button|APPLE VURirUvi" "radio button|DV"
        "push button|Options d'encodage" "push button|Choisir le dossier de destination"
        "push button|Effacer la destination" "text|Console de l'encodeur : déposer les vidéos ici"
        "progress bar|Progression de l'encodage")
    dialog_controls=("radio button|Niveau 1" "radio button|Niveau 2" "radio button|Niveau 3"
        "push button|OK")
else
    locale=en_US.UTF-8
    position='Enconding => File '
    summary_heading='Not converted: 1 file(s)'
    left_out='Left out, outputs of this program: 1 file(s)'
    main_controls=("radio button|MP4 (h.264)" "radio button|APPLE VURirUvi" "radio button|DV"
        "push button|Encoding options" "push button|Choose the destination folder"
        "push button|Clear the destination" "text|Encoder console: drop videos here"
        "progress bar|Encoding progress")
    dialog_controls=("radio button|Level 1" "radio button|Level 2" "radio button|Level 3"
        "push button|OK")
fi

# --- the display, the session bus and the accessibility bus --------------------------------
if ! start_display; then
    echo "FAIL: Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
fi
mkdir -p "$work/home" "$work/runtime" "$work/state" "$clips"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_STATE_HOME=$work/state
{ read -r DBUS_SESSION_BUS_ADDRESS && read -r bus_pid; } < <(dbus-daemon --session --fork \
    --print-address=1 --print-pid=1 2>>"$work/bus.log")
export DBUS_SESSION_BUS_ADDRESS
"$launcher" --launch-immediately >>"$work/bus.log" 2>&1 &
launcher_pid=$!
accessibility_on() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
        org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
        variant:boolean:true >/dev/null 2>&1
}
for _ in $(seq 50); do accessibility_on && break; sleep 0.1; done
check "the accessibility bus is up and turned on, as a screen reader turns it on" accessibility_on
echo "display $DISPLAY, language $language, work folder $work"

run_env=(env -u LANGUAGE -u LC_MESSAGES LC_ALL=$locale LANG=$locale QT_QPA_PLATFORM=xcb)
drag_env=("${run_env[@]}")

# --- the application folder, with the encoder behind a wrapper -----------------------------
cp -a "$build/TrevaloQuelvane.app" "$app"
rm -f "$resources/main.ini" "$resources/opt.ini"
runs=$work/runs # one line a run: "probe <source>" or "encode <source>"
for folder in "$resources"/10[67]; do
    rm -f "$folder/ffmpeg"
    cat >"$folder/ffmpeg" <<EOF
#!/bin/sh
# The real encoder; each run written down, a probe run held while the hold file exists. A
# probe run is "-y" then "-i source" pairs only (one run may probe several files: a line each).
runs=$(printf %q "$runs") hold=$(printf %q "$work/hold")
kind=probe source= sources= previous= count=0
[ "\$1" = -y ] || kind=encode
for argument; do
    count=\$((count + 1))
    [ \$((count % 2)) = 0 ] && [ "\$argument" != -i ] && kind=encode
    if [ "\$previous" = -i ]; then
        source=\$argument
        sources="\$sources\$argument
"
    fi
    previous=\$argument
done
[ \$count -ge 3 ] && [ \$((count % 2)) = 1 ] || kind=encode
if [ \$kind = probe ]; then
    printf '%s' "\$sources" | while IFS= read -r source; do
        printf 'probe %s\\n' "\$source" >>"\$runs"
    done
    while [ -e "\$hold" ]; do sleep 0.05; done
elif [ -n "\$source" ]; then
    printf 'encode %s\\n' "\$source" >>"\$runs"
fi
exec $(printf %q "$ffmpeg") "\$@"
EOF
    chmod +x "$folder/ffmpeg"
done
: >"$runs"

# --- clips ---------------------------------------------------------------------------------
md5_of() { md5sum <"$1" | cut -d' ' -f1; }
make_clip() { # make_clip <file> <seconds> <size>
    "$ffmpeg" -v error -y -f lavfi -i "testsrc=size=$3:rate=25:duration=$2" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$2" -shortest \
        -c:v mpeg4 -q:v 5 -c:a pcm_s16le "$1"
}
make_clip "$clips/short.avi" 1 320x240
make_clip "$clips/long.avi" 60 1280x720
for name in p1 p2 p3 e1 e2; do cp "$clips/short.avi" "$clips/$name.avi"; done
mkdir -p "$clips/folder" "$clips/many"
cp "$clips/short.avi" "$clips/folder/x.avi"
cp "$clips/short.avi" "$clips/folder/y.avi"
"$ffmpeg" -v error -y -i "$clips/short.avi" -c:v libx264 -c:a aac "$clips/folder/y_[MP4].mov"
earlier=$(md5_of "$clips/folder/y_[MP4].mov")
head -c 200000 /dev/urandom >"$clips/many/000 broken.avi"
many=("$clips/many/000 broken.avi")
for n in $(seq -w 1 40); do
    cp "$clips/short.avi" "$clips/many/clip $n.avi"
    many+=("$clips/many/clip $n.avi")
done
sources_sums() { (cd "$clips" && xargs -d '\n' md5sum <"$work/sources"); }
(cd "$clips" && find . -type f ! -name '*_\[MP4\].mov' | LC_ALL=C sort >"$work/sources")
sums_before=$(sources_sums)

# --- driving the application --------------------------------------------------------------
app_log=$work/app.log
win=
WX=0
WY=0

start_app() {
    "${run_env[@]}" "$exe" >"$app_log" 2>&1 &
    app_pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" \
        --name '^-= Trevalo Quelvane =-$' | head -n1)
    [ -n "$win" ] || return 1
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$win")"
    WX=$X WY=$Y
}

tree() { timeout 30 /usr/bin/python3 "$atspi" tree "$app_pid"; }

# press <role> <name pattern>: a real click in the middle of the showing control of that role
# and accessible name, found in the accessibility tree.
press() {
    local box
    box=$(timeout 30 /usr/bin/python3 "$atspi" find "$app_pid" "$1" "$2") || return 1
    set -- $box
    xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
    sleep 0.4
}

# has_control <tree file> "<role>|<name>": the tree lists that control, showing.
has_control() {
    sed 's/^ *//' "$1" | awk -F' [|] ' -v role="${2%%|*}" -v name="${2#*|}" \
        '$1 == role && $2 == name && $3 ~ /showing/ { found = 1 } END { exit !found }'
}

# unnamed_focusable <tree file>: the lines of objects that take the focus without a name.
unnamed_focusable() { sed 's/^ *//' "$1" | awk -F' [|] ' '$3 ~ /focusable/ && $2 == ""'; }

# The band's position text, read from the accessibility tree.
band() { tree | sed -n "s/^ *label | \(${position}[0-9]*\/[0-9]*\) | .*/\1/p" | head -n1; }

# wait_band <text>: until the band says it (five seconds at most).
wait_band() {
    for _ in $(seq 25); do
        [ "$(band)" = "$1" ] && return 0
        sleep 0.2
    done
    echo "  the band says: '$(band)'"
    return 1
}

# wait_run <kind> <source>: until the encoder has started that run.
wait_run() {
    for _ in $(seq 200); do
        grep -qxF -- "$1 $2" "$runs" && return 0
        sleep 0.1
    done
    return 1
}

# encoded_in_order <source>...: the encode runs since the run log was last emptied, exactly
# these sources in this order.
encoded_in_order() {
    local got want
    got=$(sed -n 's/^encode //p' "$runs")
    want=$(printf '%s\n' "$@")
    [ "$got" = "$want" ] || { echo "  encoded: $(echo "$got" | tr '\n' ' ')"; return 1; }
}

# h264 <file>...: each is a movie with H.264 video.
h264() {
    local f
    for f in "$@"; do
        [ "$("$ffprobe" -v error -select_streams v:0 -show_entries stream=codec_name \
            -of csv=p=0 "$f")" = h264 ] || { echo "  not H.264: $f"; return 1; }
    done
}

screenshot() {
    if [ "${TQ_KEEP:-0}" = 1 ] && command -v import >/dev/null; then
        import -window root "$work/$1-$language.png" 2>/dev/null
    fi
    return 0
}

# --- the accessibility tree ------------------------------------------------------------------
if ! start_app; then
    fail "the application shows its window" "$(cat "$app_log")"
    exit 1
fi
pass "the application shows its window"
tree >"$work/tree-window.txt"
for control in "${main_controls[@]}"; do
    check "the window's tree lists ${control%%|*} '${control#*|}'" \
        has_control "$work/tree-window.txt" "$control"
done
check "nothing in the window takes the focus without a name" \
    test -z "$(unnamed_focusable "$work/tree-window.txt")"
press "radio button" "APPLE VURirUvi"
press "push button" "${main_controls[3]#*|}"
sleep 1
tree >"$work/tree-dialog.txt"
for control in "${dialog_controls[@]}"; do
    check "the options dialog's tree lists ${control%%|*} '${control#*|}'" \
        has_control "$work/tree-dialog.txt" "$control"
done
check "nothing in the options dialog takes the focus without a name" \
    test -z "$(unnamed_focusable "$work/tree-dialog.txt")"
press "push button" OK
check "MP4 chosen with a click on its button, found by its name" press "radio button" 'MP4 \(h\.264\)'

# --- a drop while the first file is probed -----------------------------------------------------
echo "== a drop during a probe"
touch "$work/hold"
check "a drag of one clip is taken" drop "$clips/p1.avi"
check "its probe run is under way (held)" wait_run probe "$clips/p1.avi"
check "a drag of two more clips during that probe is taken" drop "$clips/p2.avi" "$clips/p3.avi"
check "the position text counts them at once: ${position}1/3" wait_band "${position}1/3"
screenshot grown-during-probe
rm -f "$work/hold"
check "the three outputs appear and the encoder ends" \
    wait_outputs "$clips/p1_[MP4].mov" "$clips/p2_[MP4].mov" "$clips/p3_[MP4].mov"
check "the three clips were encoded in the order dropped" \
    encoded_in_order "$clips/p1.avi" "$clips/p2.avi" "$clips/p3.avi"
check "the three outputs are H.264 movies" \
    h264 "$clips/p1_[MP4].mov" "$clips/p2_[MP4].mov" "$clips/p3_[MP4].mov"

# --- a drop while the first file is encoded ------------------------------------------------------
echo "== a drop during an encode"
: >"$runs"
encoding_long() { pgrep -P "$app_pid" -f -- '-c:v|-vcodec' >/dev/null; }
check "a drag of a long clip is taken" drop "$clips/long.avi"
check "its encode run is under way" wait_run encode "$clips/long.avi"
check "a drag of two clips during that encode is taken" drop "$clips/e1.avi" "$clips/e2.avi"
check "the long clip was still being encoded when they were taken" encoding_long
check "the position text counts them at once: ${position}1/3" wait_band "${position}1/3"
screenshot grown-during-encode
check "the three outputs appear and the encoder ends" \
    wait_outputs "$clips/long_[MP4].mov" "$clips/e1_[MP4].mov" "$clips/e2_[MP4].mov"
check "the three clips were encoded in the order dropped" \
    encoded_in_order "$clips/long.avi" "$clips/e1.avi" "$clips/e2.avi"
check "the three outputs are H.264 movies" \
    h264 "$clips/long_[MP4].mov" "$clips/e1_[MP4].mov" "$clips/e2_[MP4].mov"

# --- a folder, a file inside it and that file again -----------------------------------------
echo "== a folder, a file inside it, the file again; the folder holds an earlier output"
: >"$runs"
check "a drag of the folder, x.avi inside it and x.avi again is taken" \
    drop "$clips/folder" "$clips/folder/x.avi" "$clips/folder/x.avi"
check "both clips of the folder are converted" \
    wait_outputs "$clips/folder/x_[MP4].mov" "$clips/folder/y_[MP4].mov"
check "each clip was encoded once, the earlier output not at all" \
    test "$(sed -n 's/^encode //p' "$runs" | LC_ALL=C sort | tr '\n' ' ')" = \
    "$clips/folder/x.avi $clips/folder/y.avi "
# The earlier output is replaced by the new one, as converting a file again does.
check "the folder holds the sources and their outputs, nothing else" \
    test "$(ls "$clips/folder" | LC_ALL=C sort | tr '\n' '|')" = \
    "x.avi|x_[MP4].mov|y.avi|y_[MP4].mov|"
check "the new output of y replaced the earlier one" test "$(md5_of "$clips/folder/y_[MP4].mov")" != "$earlier"

# --- 41 files, the broken one first ----------------------------------------------------------
echo "== 41 files, the first broken"
: >"$runs"
check "a drag of 41 files is taken" drop "${many[@]}"
outputs=()
for n in $(seq -w 1 40); do outputs+=("$clips/many/clip ${n}_[MP4].mov"); done
check "the 40 good clips are converted" wait_outputs "${outputs[@]}"
check "no output for the broken file" test ! -e "$clips/many/000 broken_[MP4].mov"
sleep 1
screenshot summary
log=$(ls -t "$work/state/trevalo-quelvane/logs/"* 2>/dev/null | head -n1)
check "the batch's log file is in the user's state folder" test -s "$log"
broken_line="  [Failed] 000 broken.avi: "
check "the log file ends with the summary: '$summary_heading'" \
    test "$(tail -n 2 "$log" | head -n1)" = "$summary_heading"
summary_line=$(grep -F -m1 -- "$broken_line" "$log")
echo "  summary: $summary_line"
check "the summary's line names the broken file with the encoder's reason" \
    grep -qF -- "Invalid data found when processing input" <<<"$summary_line"
check "the log holds every file's outcome: 40 completed, 1 failed" \
    test "$(grep -c '^\[Completed\]' "$log"),$(grep -c '^\[Failed\]' "$log")" = "40,1"
: | xclip -selection clipboard
# The context menu with the keyboard (a menu is not in the accessibility tree while open):
# Down reaches its first enabled entry, "Select All" while nothing is selected, then "Copy".
context_menu_entry() {
    xdotool mousemove $((WX + 253)) $((WY + 160)) click 3
    sleep 0.5
    xdotool key Down
    sleep 0.2
    xdotool key Return
    sleep 0.5
}
context_menu_entry # Select All
context_menu_entry # Copy
xclip -o -selection clipboard >"$work/clipboard.txt" 2>/dev/null
check "the console's context menu, 'Select All' then 'Copy': the clipboard holds its text, ending with the summary" \
    test "$(tail -n 2 "$work/clipboard.txt")" = "$(tail -n 2 "$log")"
check "the clipboard holds the broken file's outcome line" \
    grep -qF -- "$broken_line" "$work/clipboard.txt"
folder_log=$(ls -t "$work/state/trevalo-quelvane/logs/"* | sed -n 2p)
check "the folder batch's log says the earlier output was left out: '$left_out'" \
    grep -qF -- "$left_out" "$folder_log"

# --- the end ----------------------------------------------------------------------------------
check "closing the window ends the application by itself with status 0" close_app
check "every source is byte for byte unchanged" \
    test "$sums_before" = "$(sources_sums)"

echo "== $((checks - failures)) of $checks checks passed"
[ $failures -eq 0 ]
