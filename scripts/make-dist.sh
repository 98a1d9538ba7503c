#!/bin/sh
# Gathers what a user needs into a folder and a zip: the Windows module (the
# build's, without debug information) and the text on installing it. Prints
# what the module is made of: its size, its code section and the DLLs it
# imports.
#   make-dist.sh WINDOWS_BUILD_DIR DIST_DIR
set -eu
cd "$(dirname "$0")/.."

build=$1
dist=$2
name="Zarik Accessories 8.0"
module="$build/bin/$name.apx"
objdump=i686-w64-mingw32-objdump

[ -f "$module" ] || { echo "make-dist: $module is missing: build the Windows target first" >&2; exit 1; }
if $objdump -h "$module" | grep -q ' \.debug_'; then
    echo "make-dist: $module carries debug sections" >&2
    exit 1
fi

folder="$dist/$name"
rm -rf "$folder" "$dist/$name.zip"
mkdir -p "$folder"
cp "$module" "$folder/"
# Windows line ends, for the text editors of the machines the module runs on.
sed 's/$/\r/' docs/INSTALL.txt >"$folder/INSTALL.txt"
(cd "$dist" && cmake -E tar cf "$name.zip" --format=zip "$name")

size=$(wc -c <"$module" | tr -d ' ')
text=$($objdump -h "$module" | awk '$2 == ".text" { print $3 }')
echo "$folder:"
ls -l "$folder" | tail -n +2
echo "$dist/$name.zip"
echo "module: $size bytes; code section .text: $((0x$text)) bytes; imports:" \
     $($objdump -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
