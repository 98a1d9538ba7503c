#!/bin/sh
# make-dist.sh refuses what must not be shipped, with one message naming the
# module and what is wrong, and writes nothing: a package made before stays
# as it was. Each case is a build folder made from the Windows build's
# stripped module and debug file.
#   dist-refuses.sh SOURCE_DIR WINDOWS_BUILD_DIR WORK_DIR
set -eu

source=$1
build=$2
work=$3
name="Zarik Accessories 8.0"
module="$build/bin/$name.apx"
objcopy=i686-w64-mingw32-objcopy

rm -rf "$work"
failures=""

# case | how its module is made (from the build's stripped module, $m) | what the
# refusal says, after the case's build folder
cases="debug sections|cp \"\$m.debug\" \"\$out\"|/bin/$name.apx carries debug sections: .debug_
symbol table|$objcopy --add-symbol stray=.text:0x10,global \"\$m\" \"\$out\"|/bin/$name.apx carries a symbol table
no build date|cp \"\$m\" \"\$out\" && rm \"\$case_build/SOURCE_DATE_EPOCH\"|/SOURCE_DATE_EPOCH is missing"

echo "$cases" | {
    while IFS='|' read -r what make expected; do
        case_build="$work/$(echo "$what" | tr ' ' '-')"
        out="$case_build/bin/$name.apx"
        dist="$case_build/dist"
        mkdir -p "$case_build/bin" "$dist"
        cp "$build/SOURCE_DATE_EPOCH" "$case_build/"
        echo "a package made before" >"$dist/SHA256SUMS"
        m=$module
        eval "$make"
        if sh "$source/scripts/make-dist.sh" "$case_build" "$dist" >"$case_build/out" 2>"$case_build/err"; then
            failures="$failures
  $what: accepted"
            continue
        fi
        message=$(cat "$case_build/err")
        case $message in
            *"$case_build$expected"*) ;;
            *) failures="$failures
  $what: the message does not say \"$case_build$expected\": $message" ;;
        esac
        [ "$(echo "$message" | wc -l)" -eq 1 ] || failures="$failures
  $what: more than one line: $message"
        [ "$(ls -A "$dist")" = "SHA256SUMS" ] && [ "$(cat "$dist/SHA256SUMS")" = "a package made before" ] ||
            failures="$failures
  $what: the dist folder changed: $(ls -A "$dist" | tr '\n' ' ')"
    done
    if [ -n "$failures" ]; then
        echo "dist-refuses: wrong:$failures" >&2
        exit 1
    fi
}
echo "dist-refuses: every case refused with its message, nothing written"
