#!/usr/bin/env bash
# Runs one test program on a virtual X display of its own, as on a desktop: Xvfb with one
# screen, and with --wm a light window manager (openbox), which frames the windows, keeps a
# dialog above its window and places windows as desktops do (TQ_WINDOW_MANAGER=openbox tells
# the program). The program runs on Qt's X11 platform; its exit status is this script's. With
# --bus it runs on a D-Bus session bus of its own (dbus-run-session), which ends with it.
#
# --theme gives the desktop a dark palette, read through one of Qt's platform themes from a
# configuration folder of the run's own (XDG_CONFIG_HOME):
#   gtk-dark       GNOME's dark preference (gtk-application-prefer-dark-theme=1 in GTK's
#                  settings.ini), read by qt6-gtk-platformtheme (QT_QPA_PLATFORMTHEME=gtk3)
#   qt6ct-darker   qt6ct's "darker" colour scheme (QT_QPA_PLATFORMTHEME=qt6ct)
# --wayland starts a Wayland compositor beside the display (weston, headless) for sessions the
# program starts on Qt's Wayland platform; TQ_WAYLAND_DISPLAY and TQ_WAYLAND_RUNTIME name it.
#
#     on_display.sh [--screen 1440x900] [--wm] [--bus] [--theme NAME] [--wayland] -- <program> [arguments...]
#
# The display, the window manager's home, runtime and configuration folders are the run's own
# and are removed afterwards; Xvfb picks a free display number itself.
set -uo pipefail
source "$(dirname "$0")/../common/display.sh"

screen=1440x900
wm=0
bus=()
theme=
wayland=0
while [ $# -gt 0 ]; do
    case $1 in
        --screen) screen=$2; shift 2 ;;
        --wm) wm=1; shift ;;
        --bus) bus=(dbus-run-session --); shift ;;
        --theme) theme=$2; shift 2 ;;
        --wayland) wayland=1; shift ;;
        --) shift; break ;;
        *) echo "on_display.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
[ $# -gt 0 ] || { echo "usage: on_display.sh [--screen WxH] [--wm] [--bus] [--theme NAME] [--wayland] -- program [args]" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tq-display.XXXXXX")
wm_pid=
wayland_pid=
cleanup() {
    for pid in $wm_pid $wayland_pid "${display_pids[@]}"; do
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

case $theme in
    '') ;;
    gtk-dark)
        mkdir -p "$work/config/gtk-3.0"
        printf '[Settings]\ngtk-application-prefer-dark-theme=1\n' >"$work/config/gtk-3.0/settings.ini"
        export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORMTHEME=gtk3 ;;
    qt6ct-darker)
        scheme=
        IFS=: read -ra data_dirs <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
        for dir in "${data_dirs[@]}"; do
            [ -f "$dir/qt6ct/colors/darker.conf" ] && { scheme=$dir/qt6ct/colors/darker.conf; break; }
        done
        [ -n "$scheme" ] || { echo "on_display.sh: qt6ct's darker.conf not found" >&2; exit 1; }
        mkdir -p "$work/config/qt6ct"
        printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Fusion\n' "$scheme" \
            >"$work/config/qt6ct/qt6ct.conf"
        export XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORMTHEME=qt6ct ;;
    *) echo "on_display.sh: unknown theme $theme" >&2; exit 2 ;;
esac

if [ $wayland = 1 ]; then
    # Headless: no screen, no input devices; it serves its socket in the run's runtime folder.
    XDG_RUNTIME_DIR="$work/runtime" weston --backend=headless-backend.so --no-config \
        --idle-time=0 --socket=tq-wayland >"$work/weston.log" 2>&1 &
    wayland_pid=$!
    for _ in $(seq 100); do
        [ -S "$work/runtime/tq-wayland" ] && break
        sleep 0.1
    done
    if [ ! -S "$work/runtime/tq-wayland" ]; then
        echo "on_display.sh: weston did not start" >&2
        cat "$work/weston.log" >&2
        exit 1
    fi
    export TQ_WAYLAND_DISPLAY=tq-wayland TQ_WAYLAND_RUNTIME="$work/runtime"
fi

if [ $wm = 1 ]; then
    # The window manager's own settings stay in the run's folder. The test waits until it
    # has taken the display (it checks the root window's manager property itself).
    HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    export TQ_WINDOW_MANAGER=openbox
fi

"${bus[@]}" "$@"
status=$?
if [ $status -ne 0 ] && [ -s "$work/openbox.log" ]; then
    echo "--- openbox log" >&2
    cat "$work/openbox.log" >&2
fi
exit $status
