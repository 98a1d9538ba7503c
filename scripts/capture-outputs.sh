#!/bin/sh
# Runs every scenario of the repository in one build's zarik-host and keeps
# what each run left behind: the trace, the summary, result.json and every
# picture, under DEST/<scenario>/. Two captures compared with `diff -r` show
# whether a change of the host changed anything a user sees:
#   capture-outputs.sh BUILD_BIN DEST [EMULATOR...]
# BUILD_BIN is a build's bin folder (zarik-host and the modules beside it);
# for the Windows build give the emulator, e.g. scripts/wine-run.sh PREFIX.
# The banner's build date and time, the module's path and memory addresses
# are masked: they differ between any two builds.
set -eu
bin=$1
dest=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
exe=zarik-host
[ -f "$bin/zarik-host.exe" ] && exe=zarik-host.exe

rm -rf "$dest"
mkdir -p "$dest"
find "$root/tests" "$root/examples" -name '*.json' -not -path '*/scenarios/bad/*' | sort | while read -r file; do
    name=$(echo "${file#$root/}" | sed 's/\.json$//; s/\//./g')
    module=""
    case "$file" in
        */host/fixture/misbehaving.json) module="$bin/fixture_module.apx" ;;
        */host/fixture/opener.json) module="$bin/opener_module.apx" ;;
        */host/fixture/waiter.json) module="$bin/waiter_module.apx" ;;
        */host/fixture/*|*/serve/*) continue ;;
    esac
    out="$dest/$name"
    status=0
    "$@" "$bin/$exe" run "$file" ${module:+--module "$module"} --out "$out" --trace "$out.trace" \
        2>"$out.summary" || status=$?
    echo "exit $status" >>"$out.summary"
    sed -i -e 's/built on [A-Z][a-z][a-z] [ 0-9][0-9] [0-9]\{4\}, at [0-9:]\{8\}/built on <date>, at <time>/' \
        "$out.trace" 2>/dev/null || true
    sed -i -e 's/^loaded .*/loaded <module>/' -e 's/^results in .*/results in <folder>/' \
        -e 's/0x[0-9a-fA-F]\{6,\}/<address>/g' "$out.summary"
    [ -f "$out/result.json" ] && sed -i -e 's/"module": ".*"/"module": "<module>"/' \
        -e 's/0x[0-9a-fA-F]\{6,\}/<address>/g' "$out/result.json"
done
echo "captured $(ls "$dest" | grep -c '\.summary$') scenarios in $dest"
