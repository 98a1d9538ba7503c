#!/bin/sh
# Runs a program of the Windows build under Wine:  wine-run.sh PREFIX PROGRAM [ARGS...]
# The Wine prefix is the build's own (never the user's home), made on first
# use, quietly: no Wine debug output, no crash dialog, no Mono or Gecko
# installer. The program's exit status is passed on.
#
# A test suite runs all its programs under one Wine server per prefix:
#   wine-run.sh --start PREFIX   makes the prefix if it is new, starts a
#                                persistent Wine server for it and the Wine
#                                session (services and devices) in it
#   wine-run.sh --stop PREFIX    ends that server and with it everything that
#                                runs in the prefix; fails, after ending it,
#                                when a process of the prefix outlived it
# (the tests wine.start and wine.stop). A program run while no server is up
# starts one of its own, as Wine does, which is fine by hand; but such a
# server ends with its last program, and under load the next program now and
# then connects just as it goes away and fails to start.
#
# One run owns a prefix's server at a time: the one whose --start started it
# (its process, written in PREFIX.owner). The server holds PREFIX.lock for as
# long as it lives, so a second run's --start waits until the first one's
# server has ended; a server left by a run that ended without --stop (an
# interrupted ctest) is ended and taken over.
set -eu

usage() {
    echo "usage: wine-run.sh PREFIX PROGRAM [ARGS...]" >&2
    echo "       wine-run.sh --start PREFIX | --stop PREFIX" >&2
    exit 2
}

fail() {
    echo "wine-run.sh: $*" >&2
    exit 1
}

mode=run
case ${1-} in
    --start|--stop) mode=${1#--}; shift; [ $# -eq 1 ] || usage ;;
    -*|'') usage ;;
    *) [ $# -ge 2 ] || usage ;;
esac

prefix=$1
shift
case $prefix in
    /*) ;;
    *) prefix=$PWD/$prefix ;;
esac

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY

# How long a --start waits for another run's server to end.
OWNER_WAIT_SECONDS=1200

# Makes the prefix once; the caller holds PREFIX.lock on descriptor 9.
prepare_prefix() {
    if [ ! -f "$prefix/.zarik-ready" ]; then
        wineboot -i >/dev/null 2>&1 || true
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 ||
            fail "could not set up the Wine prefix $prefix"
        # The registry is written when the server ends.
        wineserver -w
        touch "$prefix/.zarik-ready"
    fi
}

# A process named by its pid and its start time (field 22 of its stat, the
# 20th after the command name), so that a pid given again to another process
# does not pass for it.
process_id() {
    [ -r "/proc/$1/stat" ] || return 0
    echo "$1:$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f20)"
}

owner_alive() {
    [ -n "$1" ] && [ "$(process_id "${1%%:*}")" = "$1" ]
}

# The Wine processes that run in the prefix, one pid a line: Wine's own
# programs (the loader, the server) that carry the prefix's WINEPREFIX.
prefix_processes() {
    for proc in /proc/[0-9]*; do
        case $(readlink "$proc/exe" 2>/dev/null) in
            */wine|*/wine64|*/wine-preloader|*/wine64-preloader|*/wineserver|*/wineserver32|*/wineserver64) ;;
            *) continue ;;
        esac
        if grep -qzxF "WINEPREFIX=$prefix" "$proc/environ" 2>/dev/null; then
            echo "${proc#/proc/}"
        fi
    done
}

# Ends the prefix's server, and so every Wine program of the prefix: asked
# first, then killed when it has not ended within 30 s.
end_server() {
    wineserver -k >/dev/null 2>&1 || true
    if ! timeout 30 wineserver -w; then
        wineserver -k9 >/dev/null 2>&1 || true
        wineserver -w
    fi
}

start_server() {
    mkdir -p "$prefix"
    exec 9>>"$prefix.lock"
    if ! flock -n 9; then
        owner=$(cat "$prefix.owner" 2>/dev/null || true)
        if [ -n "$owner" ] && { [ "$owner" = "$me" ] || ! owner_alive "$owner"; }; then
            # Left by a run that has ended (or by this one, started again).
            echo "wine-run.sh: ending the Wine server left in $prefix by process ${owner%%:*}"
            end_server
            flock -w 60 9 || fail "$prefix.lock is still held after its server ended"
        else
            user="process ${owner%%:*}"
            [ -n "$owner" ] || user="a program run by hand (making it)"
            echo "wine-run.sh: the Wine prefix $prefix is in use by $user; waiting for it to end"
            flock -w "$OWNER_WAIT_SECONDS" 9 ||
                fail "the Wine prefix $prefix is still in use by $user after $OWNER_WAIT_SECONDS s"
        fi
    fi
    # Named at once, so that another run waits for this one from now on.
    echo "$me" >"$prefix.owner"
    prepare_prefix
    # A server a program run by hand started ends with that program.
    timeout 60 wineserver -w ||
        fail "a Wine server started outside the tests runs in $prefix; end it with: WINEPREFIX=$prefix wineserver -k"
    # The server keeps descriptor 9, and with it the lock, until it ends. It
    # outlives every program of the suite; should the suite be cut short
    # before its --stop, it ends by itself 10 minutes after its last program.
    wineserver -p600 </dev/null >/dev/null 2>&1 ||
        fail "could not start a Wine server for $prefix (another one started meanwhile?)"
    # The session's own processes, started now rather than by the first
    # tests at once.
    wineboot </dev/null >/dev/null 2>&1 9>&- || fail "could not start the Wine session in $prefix"
    echo "Wine server for $prefix started, owned by process ${me%%:*}"
}

stop_server() {
    owner=$(cat "$prefix.owner" 2>/dev/null || true)
    if [ -z "$owner" ]; then
        echo "no Wine server was started for $prefix"
        return 0
    elif [ "$owner" != "$me" ]; then
        echo "the Wine server for $prefix belongs to process ${owner%%:*}: left running"
        return 0
    fi
    end_server
    rm -f "$prefix.owner"
    # The server's end ends its programs; give them a moment to go.
    tries=0
    left=$(prefix_processes)
    while [ -n "$left" ] && [ $tries -lt 50 ]; do
        sleep 0.2
        tries=$((tries + 1))
        left=$(prefix_processes)
    done
    if [ -n "$left" ]; then
        for pid in $left; do
            echo "wine-run.sh: still running in $prefix after its server ended, killed: $pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)" >&2
            kill -KILL "$pid" 2>/dev/null || true
        done
        exit 1
    fi
    echo "Wine server for $prefix ended; nothing runs in it"
}

# Who runs --start and --stop: the ctest that runs both tests, or the shell
# of whoever runs them by hand.
case $mode in
    start) me=$(process_id "$PPID"); start_server; exit 0 ;;
    stop) me=$(process_id "$PPID"); stop_server; exit 0 ;;
esac

if [ ! -f "$prefix/.zarik-ready" ]; then
    mkdir -p "$prefix"
    # One set-up at a time when programs start in parallel.
    exec 9>>"$prefix.lock"
    flock 9
    prepare_prefix
    flock -u 9
    exec 9>&-
fi

# Wine ends a program at once on SIGTERM, as if it were killed, while a
# Windows program is told to stop by a console event: SIGTERM (and SIGHUP)
# to this script reach the program as SIGINT, which Wine gives it as Ctrl-C,
# so that it ends as it would on Windows (zarik-host serve ends its session).
# The program keeps this script's standard input, and its exit status is
# passed on.
wine "$@" <&0 &
program=$!
trap 'kill -INT "$program" 2>/dev/null || true' TERM HUP
status=0
wait "$program" || status=$?
# A wait cut short by a forwarded signal: the program may still run.
while kill -0 "$program" 2>/dev/null; do
    status=0
    wait "$program" || status=$?
done
exit "$status"
