# Shared by the scripts that run the program on a virtual X display (sourced, not run).

# start_display [WxH]: a new Xvfb with one screen (1440x900 unless given) that picks a free
# display number itself; exports DISPLAY and sets display_pid. Every Xvfb started is in
# display_pids at once, for the caller's clean-up to stop. Its messages go to $work/xvfb.log.
# Returns 1 when it has not started within ten seconds. Descriptor 9, a lock some callers
# hold, is not passed on to it.
display_pids=()
start_display() {
    local file=$work/display.$RANDOM
    Xvfb -displayfd 3 -screen 0 "${1:-1440x900}x24" -nolisten tcp 3>"$file" 9<&- \
        >>"$work/xvfb.log" 2>&1 &
    display_pid=$!
    display_pids+=("$display_pid")
    for _ in $(seq 100); do
        [ -s "$file" ] && break
        sleep 0.1
    done
    [ -s "$file" ] || return 1
    DISPLAY=:$(head -n1 "$file")
    export DISPLAY
}
