#!/bin/sh
# Builds the Windows module twice, from the same sources, in two fresh
# folders of different paths, one after the other, and compares the two
# module files and the two debug files byte for byte: the same commit must
# give the same module whatever the folders and the time of the build (see
# cmake/ZarikReproducible.cmake). Only the module's target is built, with as
# many jobs as the machine has.
#   reproducible.sh SOURCE_DIR WORK_DIR GENERATOR
set -eu

source=$1
work=$2
generator=$3
name="Zarik Accessories 8.0.apx"
jobs=$(nproc)
# Run from make test: the outer make's options are not the inner builds'.
# The build date is the commit's, as in a build by hand.
unset MAKEFLAGS MFLAGS MAKELEVEL SOURCE_DATE_EPOCH

rm -rf "$work"
mkdir -p "$work"
# Both builds get the same snapshot of the sources, each in a folder of its
# own: the files git knows or would add, and the repository itself, for the
# commit's date. So a commit or an edit made meanwhile does not reach one
# build and not the other. (Outside git, every file but build/.)
snapshot="$work/sources.tar"
if git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    # A file deleted meanwhile is left out with a warning.
    (cd "$source" && { git ls-files -z -co --exclude-standard; printf '.git\0'; } |
        tar -cf "$snapshot" --null --ignore-failed-read -T -) 2>"$work/snapshot.log"
else
    (cd "$source" && tar -cf "$snapshot" --exclude=./build .)
fi

first="$work/first"
second="$work/second/a-folder-of-another-length"
for dir in "$first" "$second"; do
    mkdir -p "$dir/source"
    tar -xf "$snapshot" -C "$dir/source"
    log="$dir/build.log"
    if ! { cmake -G "$generator" -S "$dir/source" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
                 "-DCMAKE_TOOLCHAIN_FILE=$dir/source/cmake/windows-x86.cmake" &&
           cmake --build "$dir/build" -j "$jobs" --target zarik_module; } >"$log" 2>&1; then
        cat "$log"
        echo "reproducible: building the module in $dir/build failed (its log above)" >&2
        exit 1
    fi
done

# The sections of a PE file that have bytes in it: name, size and offset in
# the file, in hex.
sections() {
    i686-w64-mingw32-objdump -h "$1" |
        awk '$1 ~ /^[0-9]+$/ { name = $2; size = $3; offset = $6; next }
             name != "" && /CONTENTS/ { print name, size, offset }
             { name = "" }'
}

# Where two files differ: the first differing byte of each part (the headers,
# or a section) that differs, up to five parts.
differences() {
    cmp -l "$1" "$2" 2>&1 | awk -v table="$(sections "$1")" '
        function hex(s,    i, v) {
            v = 0
            for (i = 1; i <= length(s); i++)
                v = v * 16 + index("0123456789abcdef", tolower(substr(s, i, 1))) - 1
            return v
        }
        BEGIN {
            n = split(table, lines, "\n")
            for (i = 1; i <= n; i++) {
                split(lines[i], f, " ")
                name[i] = f[1]; size[i] = hex(f[2]); start[i] = hex(f[3])
            }
        }
        $1 == "cmp:" { print "  " $0; next }
        {
            at = $1 - 1                      # cmp counts bytes from 1
            part = "in the headers"
            for (i = 1; i <= n; i++)
                if (at >= start[i] && at < start[i] + size[i])
                    part = sprintf("in section %s, 0x%x into it", name[i], at - start[i])
            key = part; sub(/,.*/, "", key)
            if (!(key in seen)) {
                seen[key] = 1
                printf "  first at offset 0x%x %s\n", at, part
                if (++parts == 5) exit
            }
        }'
}

status=0
for file in "$name" "$name.debug"; do
    a="$first/build/bin/$file"
    b="$second/build/bin/$file"
    if cmp -s "$a" "$b"; then
        echo "reproducible: $file: the same in both builds ($(wc -c <"$a") bytes)"
        continue
    fi
    status=1
    echo "reproducible: $file differs between the builds ($(wc -c <"$a") and $(wc -c <"$b") bytes):" >&2
    differences "$a" "$b" >&2
done
if [ $status -ne 0 ]; then
    echo "reproducible: the builds are kept in $first/build and $second/build" >&2
    exit 1
fi
rm -rf "$work"
