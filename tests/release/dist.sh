#!/bin/sh
# Packages the Windows build's module as make dist does, twice, seconds apart,
# and checks the package: SHA256SUMS covers the module, INSTALL.txt and the
# zip and holds for them; the zip holds the folder's files; both packages are
# the same byte for byte; and the packaged module loads and runs the demo in
# the Windows host under Wine, its banner dated with the build's
# SOURCE_DATE_EPOCH.
#   dist.sh SOURCE_DIR WINDOWS_BUILD_DIR WORK_DIR
set -eu

source=$1
build=$2
work=$3
name="Zarik Accessories 8.0"

fail() {
    echo "dist: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
for run in first second; do
    if ! sh "$source/scripts/make-dist.sh" "$build" "$work/$run" >"$work/$run.log" 2>&1; then
        cat "$work/$run.log"
        fail "make-dist.sh failed (its output above)"
    fi
    # A zip's times have a resolution of two seconds.
    [ $run = second ] || sleep 3
done
dist="$work/first"

(cd "$dist" && sha256sum --check --strict --quiet SHA256SUMS) || fail "$dist/SHA256SUMS does not hold"
listed=$(sed 's/^[0-9a-f]\{64\}  //' "$dist/SHA256SUMS" | sort)
expected=$(printf '%s\n' "$name.zip" "$name/$name.apx" "$name/INSTALL.txt" | sort)
[ "$listed" = "$expected" ] || fail "$dist/SHA256SUMS lists
$listed
instead of
$expected"
cmp -s "$dist/$name/$name.apx" "$build/bin/$name.apx" || fail "the packaged module is not the build's"

mkdir "$work/unzipped"
python3 -m zipfile -e "$dist/$name.zip" "$work/unzipped" || fail "$dist/$name.zip does not unpack"
diff -r "$dist/$name" "$work/unzipped/$name" >&2 || fail "$dist/$name.zip does not hold the folder's files"
[ "$(ls -A "$work/unzipped")" = "$name" ] || fail "$dist/$name.zip holds more than the folder $name"

if ! cmp "$dist/SHA256SUMS" "$work/second/SHA256SUMS" >&2; then
    diff "$dist/SHA256SUMS" "$work/second/SHA256SUMS" >&2 || true
    fail "packaging the same module twice gave different files"
fi

# GCC writes __DATE__ as "Feb 10 2003" (the day padded with a space) and
# __TIME__ as "15:41:27".
epoch=$(cat "$build/SOURCE_DATE_EPOCH")
banner="built on $(date -u -d "@$epoch" '+%b %e %Y'), at $(date -u -d "@$epoch" '+%H:%M:%S')"
if ! "$source/scripts/wine-run.sh" "$build/wineprefix" "$build/bin/zarik-host.exe" run \
        "$source/examples/demo.json" --module "$dist/$name/$name.apx" --out "$work/demo" \
        --trace "$work/demo.trace" >"$work/demo.log" 2>&1; then
    cat "$work/demo.log"
    fail "the packaged module did not run the demo in zarik-host.exe (its summary above)"
fi
grep -qF "$banner" "$work/demo.trace" ||
    fail "the trace's banner is not \"$banner\", the date of SOURCE_DATE_EPOCH $epoch: $(grep -m1 'built on' "$work/demo.trace")"
echo "dist: the package holds, is the same when made again, and its module runs the demo under Wine ($banner)"
