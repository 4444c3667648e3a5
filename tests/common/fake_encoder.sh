#!/bin/sh
# A stand-in encoder for tests that need exact console bytes. It follows a plan file, one
# command a line:
#   out \ooo\ooo...    print these bytes (every byte as a three-digit octal escape)
#   pause SECONDS      sleep, so that the next bytes arrive as a piece of their own
#   write \ooo...      write these bytes into the last argument (the "output file")
#   args FILE          append every argument, one a line, to FILE
#   exit STATUS        end with this exit status
#   signal NAME        end by this signal (SEGV: a crash)
# The plan is "--plan FILE" when given first; otherwise TQ_FAKE_PROBE_PLAN for a probe run
# ("-y -i source", or "-y -i a -i b ..." for several files, whose plan is then followed once,
# as for one), TQ_FAKE_ENCODE_PLAN for any other, falling back to TQ_FAKE_PLAN.
probe_run() {
    [ "$1" = "-y" ] && [ $# -ge 3 ] || return 1
    shift
    while [ $# -gt 0 ]; do
        [ "$1" = "-i" ] && [ $# -ge 2 ] || return 1
        shift 2
    done
}
if [ "$1" = "--plan" ]; then
    plan=$2
    shift 2
elif probe_run "$@" && [ -n "$TQ_FAKE_PROBE_PLAN" ]; then
    plan=$TQ_FAKE_PROBE_PLAN
elif ! probe_run "$@" && [ -n "$TQ_FAKE_ENCODE_PLAN" ]; then
    plan=$TQ_FAKE_ENCODE_PLAN
else
    plan=$TQ_FAKE_PLAN
fi
[ -n "$plan" ] && [ -r "$plan" ] || { echo "fake_encoder: no plan" >&2; exit 99; }

last=
for last; do :; done

while read -r command value; do
    case $command in
        out) printf "$value" ;;
        pause) sleep "$value" ;;
        write) printf "$value" > "$last" ;;
        args) printf '%s\n' "$@" >> "$value" ;;
        exit) exit "$value" ;;
        signal) kill -s "$value" $$ ;;
    esac
done < "$plan"
exit 0
