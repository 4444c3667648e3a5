#!/usr/bin/env bash
# Runs one test program on a virtual X display of its own, as on a desktop: Xvfb with one
# screen, and with --wm a light window manager (openbox), which frames the windows, keeps a
# dialog above its window and places windows as desktops do. The program runs on Qt's X11
# platform; its exit status is this script's. With --bus it runs on a D-Bus session bus of its
# own (dbus-run-session), which ends with it.
#
#     on_display.sh [--screen 1440x900] [--wm] [--bus] -- <program> [arguments...]
#
# The display, the window manager's home and runtime folders are the run's own and are
# removed afterwards; Xvfb picks a free display number itself.
set -uo pipefail
source "$(dirname "$0")/../common/display.sh"

screen=1440x900
wm=0
bus=()
while [ $# -gt 0 ]; do
    case $1 in
        --screen) screen=$2; shift 2 ;;
        --wm) wm=1; shift ;;
        --bus) bus=(dbus-run-session --); shift ;;
        --) shift; break ;;
        *) echo "on_display.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: on_display.sh [--screen WxH] [--wm] [--bus] -- program [args]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tq-display.XXXXXX")
wm_pid=
cleanup() {
    for pid in $wm_pid "${display_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

if ! start_display "$screen"; then
    echo "on_display.sh: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export QT_QPA_PLATFORM=xcb
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"

if [ $wm = 1 ]; then
    # The window manager's own settings stay in the run's folder. The test waits until it
    # has taken the display (it checks the root window's manager property itself).
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
fi

"${bus[@]}" "$@"
status=$?
if [ $status -ne 0 ] && [ -s "$work/openbox.log" ]; then
    echo "--- openbox log" >&2
    cat "$work/openbox.log" >&2
fi
exit $status
