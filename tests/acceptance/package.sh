#!/usr/bin/env bash
# The Debian package as a user gets it: built from the build folder with cpack, checked with
# lintian, appstreamcli and desktop-file-validate, installed with apt-get, then used on a
# virtual X display of its own by an unprivileged user (the user nobody when this runs as
# root, else the user running it): a real drag of a clip onto the console, a format chosen,
# the window closed, the program started again with that format; then clips opened through the
# desktop entry as a file manager opens them (gio launch), the second while the program runs,
# which takes it in its window. The desktop's MIME registry (gio mime) offers the program for
# video files while it is installed, and no longer once it is removed. When run as root, root uses
# the installed program first, as an administrator might: nothing of root's may reach the
# user, and nothing may be written under /usr. Last the package is removed and purged.
#
#     bash tests/acceptance/package.sh <build folder>
#
# Needs root or password-free sudo, for apt-get; exits 77 (skipped) without either, or when
# the package is already installed on this machine (the test would take it away).
set -uo pipefail

build=$(cd "${1:?usage: package.sh <build folder>}" && pwd) || exit 2
helpers=$build/tests/acceptance
ffmpeg=${TQ_FFMPEG:-$(command -v ffmpeg)}
ffprobe=${TQ_FFPROBE:-$(command -v ffprobe)}
source "$(dirname "$0")/common.sh"
require "$build" Xvfb xdotool xprop flock cpack dpkg-deb lintian appstreamcli desktop-file-validate \
    gio pgrep apt-get setpriv "$ffmpeg" "$ffprobe" "$helpers/tq_dragsource" "$helpers/tq_closewindow"

package=trevalo-quelvane
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
    user_uid=65534 # nobody
elif sudo -n true 2>/dev/null; then
    as_root=(sudo -n)
    user_uid=$(id -u)
else
    echo "SKIP: installing a package needs root or password-free sudo; neither is available"
    exit 77
fi
# The package is installed machine-wide: two runs at once (two build folders' ctest) would
# install and remove it under each other's feet. One waits for the other.
lock=/tmp/trevalo-quelvane-package-test.lock
[ -e "$lock" ] || : >"$lock"
exec 9<"$lock"
if ! flock -w 400 9; then
    echo "FAIL: another run of this test held $lock for 400 s"
    exit 1
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
    echo "SKIP: $package is already installed on this machine; remove it to run this test"
    exit 77
fi
# A user of the machine: no write access to the system folders whatever their modes.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=$user_uid --regid=$user_uid --clear-groups)
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tq-package.XXXXXX")
chmod 755 "$work"
# apt-get as root, its output in apt.log.
# Waits up to two minutes for another apt or dpkg to finish.
apt() {
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -y -qq -o DPkg::Lock::Timeout=120 "$@" >>"$work/apt.log" 2>&1
}
app_pid=
drag_pid=
installed=0
cleanup() {
    for pid in $drag_pid $app_pid "${display_pids[@]}"; do
        kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    if [ $installed = 1 ]; then
        apt purge "$package"
    fi
    if [ "${TQ_KEEP:-0}" = 1 ]; then echo "kept: $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# --- the package ---------------------------------------------------------------------------
echo "== building the package (at ${SECONDS} s)"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" >"$work/cpack.log" 2>&1; then
    fail "cpack makes the package" "$(tail -n 20 "$work/cpack.log")"
    exit 1
fi
deb=$(ls "$work"/package/*.deb 2>/dev/null | head -n1)
check "cpack makes the package ($(basename "${deb:-none}"))" test -f "$deb"
[ -f "$deb" ] || exit 1
dpkg-deb --field "$deb" >"$work/control"
dpkg-deb --contents "$deb" | awk '{ print $6 $7 $8 }' | sed 's|^\./|/|' >"$work/contents"
echo "-- control"; cat "$work/control"
echo "-- contents"; cat "$work/contents"

field() { sed -n "s/^$1: //p" "$work/control"; }
app=/usr/lib/$package/TrevaloQuelvane.app
has() { grep -qxF -- "$1" "$work/contents"; }
for path in "$app/Contents/MacOS/TrevaloQuelvane" "$app/Contents/Resources/img.png" \
    "$app/Contents/Resources/img@2x.png" \
    "$app/Contents/Resources/per-user-settings" \
    "$app/Contents/Resources/106/ffmpeg->../../../../../../bin/ffmpeg" \
    "$app/Contents/Resources/107/ffmpeg->../../../../../../bin/ffmpeg" \
    "/usr/bin/trevalo-quelvane->../lib/$package/TrevaloQuelvane.app/Contents/MacOS/TrevaloQuelvane" \
    /usr/share/applications/org.trevalo.quelvane.desktop \
    /usr/share/metainfo/org.trevalo.quelvane.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/org.trevalo.quelvane.svg \
    /usr/share/icons/hicolor/48x48/apps/org.trevalo.quelvane.png \
    /usr/share/icons/hicolor/128x128/apps/org.trevalo.quelvane.png \
    /usr/share/icons/hicolor/256x256/apps/org.trevalo.quelvane.png \
    /usr/share/man/man1/trevalo-quelvane.1.gz /usr/share/doc/$package/copyright \
    /usr/share/doc/$package/changelog.gz /usr/share/lintian/overrides/$package; do
    check "the package holds $path" has "$path"
done
outside=$(grep -v '^/usr/' "$work/contents" | grep -vx '/' | tr '\n' ' ')
check "nothing in the package lies outside /usr${outside:+ (found: $outside)}" test -z "$outside"
depends=$(field Depends)
for dependency in ffmpeg libqt6widgets6 libqt6gui6 libqt6core6 qt6-translations-l10n fonts-liberation2; do
    check "Depends names $dependency" grep -q "\(^\|, \)$dependency\( \|,\|$\)" <<<"$depends"
done
check "Recommends names qt6-wayland (got '$(field Recommends)')" grep -qw qt6-wayland <<<"$(field Recommends)"

mkdir -p "$work/unpacked"
dpkg-deb --extract "$deb" "$work/unpacked"
stripped=$(file -b "$work/unpacked$app/Contents/MacOS/TrevaloQuelvane")
check "the executable is stripped ($stripped)" grep -q ', stripped' <<<"$stripped"
for size in 48 128 256; do
    dims=$(file -b "$work/unpacked/usr/share/icons/hicolor/${size}x$size/apps/org.trevalo.quelvane.png")
    check "the ${size}px icon is ${size} x ${size}" grep -q "$size x $size" <<<"$dims"
done
desktop=$work/unpacked/usr/share/applications/org.trevalo.quelvane.desktop
check "desktop-file-validate accepts the desktop entry" desktop-file-validate "$desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
check "the desktop entry names the window class (StartupWMClass=$wm_class)" test -n "$wm_class"
check "the desktop entry gives the program the files it opens ($(grep '^Exec=' "$desktop"))" \
    grep -qx 'Exec=trevalo-quelvane %F' "$desktop"
for type in video/mp4 video/quicktime video/x-matroska video/x-msvideo video/webm video/mpeg; do
    check "the desktop entry opens $type" grep -q "^MimeType=\(.*;\)\?$type;" "$desktop"
done

echo "-- lintian"
# lintian run by root says that it would rather not; it runs all the same.
lintian --fail-on error,warning --display-info --show-overrides --tag-display-limit 0 "$deb" 2>&1 |
    grep -v 'running with root privileges' | tee "$work/lintian.log"
lintian_status=${PIPESTATUS[0]}
bad=$(grep -E '^(E|W): ' "$work/lintian.log" | tr '\n' ' ')
check "lintian: no error and no warning that the package does not override (status $lintian_status)${bad:+ (got: $bad)}" \
    test -z "$bad" -a "$lintian_status" = 0
echo "-- appstreamcli"
appstreamcli validate --no-net "$work/unpacked/usr/share/metainfo/org.trevalo.quelvane.metainfo.xml" 2>&1 |
    tee "$work/appstream.log"
check "appstreamcli validates the AppStream metadata" test "${PIPESTATUS[0]}" = 0

# --- installed --------------------------------------------------------------------------------
echo "== installing with apt-get (at ${SECONDS} s)"
if apt install "$deb"; then
    installed=1
    pass "apt-get installs the package"
else
    fail "apt-get installs the package" "$(tail -n 20 "$work/apt.log")"
    exit 1
fi
check "trevalo-quelvane is the installed launcher ($(command -v trevalo-quelvane))" \
    test "$(command -v trevalo-quelvane)" = /usr/bin/trevalo-quelvane
check "the encoder links reach an encoder" test -x "$app/Contents/Resources/107/ffmpeg"
# What a file manager asks of the desktop's MIME registry (the package's trigger has updated it).
mime_apps() { env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 HOME="$work" gio mime "$1" 2>&1; }
mime_mp4=$(mime_apps video/mp4)
check "gio mime video/mp4 lists the program after the install ($(tr '\n\t' '  ' <<<"$mime_mp4"))" \
    grep -qx $'\torg.trevalo.quelvane.desktop' <<<"$mime_mp4"
# What was written under /usr from here on, besides nothing.
touch "$work/installed.stamp"
sleep 1

# (The programs started in the background do not hold the lock: 9<&-; start_display sees to
# it for Xvfb.)
start_display || { fail "Xvfb starts" "$(cat "$work/xvfb.log")"; exit 1; }

clips=$work/clips
mkdir -p "$clips" "$work/user-home" "$work/user-runtime" "$work/root-home" "$work/root-runtime"
chmod 700 "$work/user-home" "$work/user-runtime" "$work/root-home" "$work/root-runtime"
for clip in first second third fourth; do
    "$ffmpeg" -v error -y -f lavfi -i "testsrc=size=320x240:rate=25:duration=2" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=2" -shortest \
        -c:v libx264 -pix_fmt yuv420p -c:a aac "$clips/$clip.mp4"
done
if [ "$(id -u)" -eq 0 ]; then
    chown -R $user_uid:$user_uid "$clips" "$work/user-home" "$work/user-runtime"
fi

user_env=(env -i PATH=/usr/bin:/bin LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 DISPLAY="$DISPLAY"
          HOME="$work/user-home" XDG_RUNTIME_DIR="$work/user-runtime" QT_QPA_PLATFORM=xcb)
drag_env=("${user_env[@]}")
root_env=(env -i PATH=/usr/bin:/bin LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 DISPLAY="$DISPLAY"
          HOME="$work/root-home" XDG_RUNTIME_DIR="$work/root-runtime" QT_QPA_PLATFORM=xcb)

win=
WX=0
WY=0
# start_app <log name> <run prefix...>: the installed command, by its name.
start_app() {
    local log=$work/$1.log
    shift
    "$@" trevalo-quelvane >"$log" 2>&1 9<&- &
    app_pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^-= Trevalo Quelvane =-$' | head -n1)
    [ -n "$win" ] || { cat "$log"; return 1; }
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$win")"
    WX=$X WY=$Y
}
click() { xdotool mousemove $((WX + $1)) $((WY + $2)) click 1; sleep 0.4; }
close_app() {
    "$helpers/tq_closewindow" "$win" || return 1
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && return 1
    wait "$app_pid"
    local rc=$?
    app_pid=
    return $rc
}
codec() {
    "$ffprobe" -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 "$1" 2>/dev/null
}

if [ "$(id -u)" -eq 0 ]; then
    echo "== root's session: DV chosen (at ${SECONDS} s)"
    if start_app root "${root_env[@]}"; then
        pass "root starts the installed program"
        click 254 16 # DV
        mkdir -p "$work/root-clips"
        cp "$clips/first.mp4" "$work/root-clips/root.mp4"
        check "root's drag is taken" drop "$work/root-clips/root.mp4"
        check "root's clip is converted to DV" wait_outputs "$work/root-clips/root_[DV].mov"
        check "root's session ends with status 0" close_app
        check "root's settings are in root's own folder" \
            test -s "$work/root-home/.config/trevalo-quelvane/main.ini"
    else
        fail "root starts the installed program"
    fi
fi

echo "== the user's first session (at ${SECONDS} s)"
if ! start_app user1 "${as_user[@]}" "${user_env[@]}"; then
    fail "the user starts the installed program"
    exit 1
fi
pass "the user starts the installed program"
runs_as=$(ps -o uid= -p "$app_pid" | tr -d ' ')
check "it runs as the unprivileged user (uid $runs_as)" test "$runs_as" = "$user_uid" -a "$runs_as" != 0
class=$(xprop -id "$win" WM_CLASS)
check "the window's class is the desktop entry's StartupWMClass ($class)" \
    grep -qF "\"$wm_class\"" <<<"$class"
icons=$(xprop -len 1000000 -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
check "the window has its icon in 48, 128 and 256 pixels ($icons)" \
    test "$icons" = "Icon (48 x 48) Icon (128 x 128) Icon (256 x 256) "
check "the user's drag of a clip is taken as a copy" drop "$clips/first.mp4"
check "the clip is converted" wait_outputs "$clips/first_[MP4].mov"
check "it is MP4, the default: root's choice did not reach the user (video: $(codec "$clips/first_[MP4].mov"))" \
    test "$(codec "$clips/first_[MP4].mov")" = h264
click 254 16 # DV
check "the user's session ends with status 0" close_app
user_settings=$work/user-home/.config/trevalo-quelvane
check "the user's settings are in the user's own folder" test -s "$user_settings/main.ini"
modes=$(stat -c %a "$user_settings")
check "that folder is the user's alone (mode $modes)" test "$modes" = 700

echo "== the user's second session (at ${SECONDS} s)"
if start_app user2 "${as_user[@]}" "${user_env[@]}"; then
    pass "the user starts the program again"
    check "the second drag is taken" drop "$clips/second.mp4"
    check "the clip is converted in the kept format, DV" wait_outputs "$clips/second_[DV].mov"
    check "its video is DV (got $(codec "$clips/second_[DV].mov"))" \
        test "$(codec "$clips/second_[DV].mov")" = dvvideo
    check "the second session ends with status 0" close_app
else
    fail "the user starts the program again"
fi

echo "== clips opened from the file manager (at ${SECONDS} s)"
# gio launch runs the desktop entry's Exec line with the files, as a file manager's "Open With".
launch() {
    "${as_user[@]}" "${user_env[@]}" gio launch /usr/share/applications/org.trevalo.quelvane.desktop \
        "$@" >>"$work/launch.log" 2>&1 9<&-
}
copies() { pgrep -u "$user_uid" -f '^trevalo-quelvane( |$)' | tr '\n' ' '; }
only_copy() { # only_copy <pid>: until that program is the user's only one (ten seconds at most)
    for _ in $(seq 100); do
        [ "$(copies)" = "$1 " ] && return 0
        sleep 0.1
    done
    return 1
}
if launch "$clips/third.mp4"; then
    pass "the desktop entry launches the program with a clip"
    win=$(timeout 20 xdotool search --sync --onlyvisible --name '^-= Trevalo Quelvane =-$' | head -n1)
    app_pid=$(copies | tr -d ' ')
    check "one program runs, with its window (pid '$app_pid')" test -n "$win" -a -n "$app_pid"
    check "the launched clip is converted in the kept format, DV" wait_outputs "$clips/third_[DV].mov"
    check "the desktop entry launches it again with another clip" launch "$clips/fourth.mp4"
    check "the running window converts that clip" wait_outputs "$clips/fourth_[DV].mov"
    check "the second start has ended, one program runs" only_copy "$app_pid"
    check "that clip is DV too (got $(codec "$clips/fourth_[DV].mov"))" \
        test "$(codec "$clips/fourth_[DV].mov")" = dvvideo
    "$helpers/tq_closewindow" "$win"
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    check "the launched program ends when its window is closed" bash -c "! kill -0 $app_pid 2>/dev/null"
    app_pid=
else
    fail "the desktop entry launches the program with a clip" "$(cat "$work/launch.log")"
fi

written=$(find /usr -xdev \( -newer "$work/installed.stamp" -o -cnewer "$work/installed.stamp" \) -print 2>/dev/null | head -n 20 | tr '\n' ' ')
check "nothing was written under /usr while the program ran${written:+ (found: $written)}" test -z "$written"
check "the installed files are as the package made them (dpkg --verify)" dpkg --verify "$package"
extra=$(comm -13 <(dpkg -L "$package" | sort) <(find "/usr/lib/$package" | sort) | tr '\n' ' ')
check "no file appeared in the installed application folder${extra:+ (found: $extra)}" test -z "$extra"

# --- removed ------------------------------------------------------------------------------
echo "== removing (at ${SECONDS} s)"
files=$(dpkg -L "$package" | while read -r path; do [ -f "$path" ] || [ -L "$path" ] && echo "$path"; done)
check "apt-get remove removes the package" apt remove "$package"
status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)
# The package has no configuration files: removed, nothing of it is left to purge.
check "after the removal dpkg holds nothing of the package, nothing to purge (status: '${status:-none}')" \
    test -z "$status" -o "$status" = "unknown ok not-installed"
check "dpkg --purge has nothing left to do" "${as_root[@]}" dpkg --purge "$package"
installed=0
left=$(for path in $files "/usr/lib/$package"; do [ -e "$path" ] || [ -L "$path" ] && echo "$path"; done | tr '\n' ' ')
check "every file of the package is gone, and its folder${left:+ (left: $left)}" test -z "$left"
check "gio mime video/mp4 no longer lists the program" \
    bash -c "! grep -q org.trevalo.quelvane <<<\"\$(env -i PATH=/usr/bin:/bin HOME='$work' gio mime video/mp4 2>&1)\""
echo "== $((checks - failures)) of $checks checks passed"
[ $failures -eq 0 ]
