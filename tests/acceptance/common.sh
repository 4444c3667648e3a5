# Shared by the acceptance scripts (sourced, not run): the PASS/FAIL tally, the check that
# every tool is there, the pointer's path of a real drag onto the console, a window closed as a
# window manager closes it; and, from
# tests/common/display.sh, start_display.

source "$(dirname "${BASH_SOURCE[0]}")/../common/display.sh"

failures=0
checks=0
pass() { checks=$((checks + 1)); echo "PASS: $1"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL: $1${2:+ -- $2}"; }
# check <description> <command...>: PASS when the command succeeds.
check() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# require <build folder> <tool>...: exits with status 2 when a tool or the built application
# is missing.
require() {
    local build=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "FAIL: needed tool missing: $tool"
            exit 2
        fi
    done
    if [ ! -x "$build/TrevaloQuelvane.app/Contents/MacOS/TrevaloQuelvane" ]; then
        echo "FAIL: no application at $build/TrevaloQuelvane.app"
        exit 2
    fi
}

# drag_to_console: presses on the drag source's window (shown at 20,780) and carries the
# pointer in several motions, so that the drag starts and then passes over the console, to
# the console's middle in the window whose content is at WX,WY; there it lets go.
drag_to_console() {
    sleep 0.3
    xdotool mousemove 80 810 mousedown 1
    sleep 0.3
    local tx=$((WX + 253)) ty=$((WY + 160)) step
    for step in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((80 + (tx - 80) * step / 8)) $((810 + (ty - 810) * step / 8))
        sleep 0.1
    done
    xdotool mousemove $((tx + 2)) $((ty + 1))
    sleep 0.3
    xdotool mouseup 1
}

# wait_outputs <file>...: until every file exists and the program at $app_pid runs no encoder
# (seen three times in a row); fails when the program ends or after a minute.
wait_outputs() {
    local quiet=0 f all
    for _ in $(seq 600); do
        all=1
        for f in "$@"; do [ -e "$f" ] || all=0; done
        if [ $all = 1 ] && [ -z "$(pgrep -P "$app_pid" 2>/dev/null)" ]; then
            quiet=$((quiet + 1))
            [ $quiet -ge 3 ] && return 0
        else
            quiet=0
        fi
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# drop <file>...: drags the files from tq_dragsource, another process started with the command
# prefix in the array drag_env, onto the console and lets go (drag_to_console); true when the
# drag ended as a copy (a move would let the source delete the dragged files).
drop() {
    "${drag_env[@]}" "$helpers/tq_dragsource" 20 780 "$@" >"$work/drag.log" 2>&1 9<&- &
    drag_pid=$!
    local source
    source=$(timeout 10 xdotool search --sync --onlyvisible --pid "$drag_pid" --name '^tq drag source$' | head -n1)
    [ -n "$source" ] || { kill "$drag_pid"; drag_pid=; return 1; }
    drag_to_console
    for _ in $(seq 100); do kill -0 "$drag_pid" 2>/dev/null || break; sleep 0.1; done
    wait "$drag_pid" 2>/dev/null
    local rc=$?
    drag_pid=
    grep -q "drag ended: copy" "$work/drag.log" && [ $rc -eq 0 ]
}

# close_app: asks the window at $win to close as a window manager does; the program at
# $app_pid must end by itself with status 0 (otherwise the end of $app_log is shown).
close_app() {
    "$helpers/tq_closewindow" "$win" || return 1
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        return 1
    fi
    wait "$app_pid"
    local rc=$?
    app_pid=
    if [ $rc -ne 0 ]; then
        echo "application ended with status $rc; its output:"
        tail -n 40 "$app_log"
        return 1
    fi
}
