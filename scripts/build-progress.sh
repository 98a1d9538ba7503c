#!/bin/sh
# Runs a build command and shows how far it is instead of its every line:
# "building: 45%" as the build's own "[ 45%]" lines come (on one line that
# is rewritten when standard error is a terminal, a line each 10% when it
# is not). The build's whole output is kept in LOG, and shown when it
# fails. Exits with the build's status.
#   build-progress.sh LOG COMMAND [ARG...]
set -u
log=$1
shift
status_file="$log.status"
rm -f "$status_file"
if [ -t 2 ]; then terminal=1; else terminal=0; fi
{ "$@" 2>&1; echo $? >"$status_file"; } | tee "$log" | awk -v terminal="$terminal" '
    match($0, /^\[ *[0-9]+%\]/) {
        percent = substr($0, RSTART + 1, RLENGTH - 3) + 0
        if (terminal) {
            printf "\r  building: %3d%%", percent > "/dev/stderr"
        } else if (percent >= shown + 10 || (percent == 100 && shown < 100)) {
            shown = percent - percent % 10
            if (percent == 100) shown = 100
            printf "  building: %d%%\n", shown > "/dev/stderr"
        }
    }
    END { if (terminal) printf "\n" > "/dev/stderr" }'
status=$(cat "$status_file" 2>/dev/null || echo 1)
rm -f "$status_file"
if [ "$status" -ne 0 ]; then
    cat "$log" >&2
    echo "the build failed (exit status $status); its output is above and in $log" >&2
fi
exit "$status"
