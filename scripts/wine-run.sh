#!/bin/sh
# Runs a program of the Windows build under Wine:  wine-run.sh PREFIX PROGRAM [ARGS...]
# The Wine prefix is the build's own (never the user's home), made on first
# use, quietly: no Wine debug output, no crash dialog, no Mono or Gecko
# installer. The program's exit status is passed on.
set -eu

prefix=$1
shift

export WINEPREFIX="$prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
unset DISPLAY

if [ ! -f "$prefix/.zarik-ready" ]; then
    mkdir -p "$prefix"
    # One set-up at a time when tests start in parallel.
    exec 9>"$prefix.lock"
    flock 9
    if [ ! -f "$prefix/.zarik-ready" ]; then
        wineboot -i >/dev/null 2>&1 || true
        wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.zarik-ready"
    fi
    flock -u 9
fi

exec wine "$@"
