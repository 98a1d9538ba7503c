#!/bin/sh
# Gathers what a user needs into a folder and a zip: the Windows module (the
# build's, without debug information or symbols) and the text on installing
# it, with SHA256SUMS beside them. Prints what the module is made of: its
# size, its code section and the DLLs it imports.
#   make-dist.sh WINDOWS_BUILD_DIR DIST_DIR
# Writes DIST_DIR/"Zarik Accessories 8.0"/, DIST_DIR/"Zarik Accessories 8.0.zip"
# and DIST_DIR/SHA256SUMS (check them with: cd DIST_DIR && sha256sum -c SHA256SUMS).
# The same module gives the same zip byte for byte: its files are dated with
# the build's SOURCE_DATE_EPOCH (the last commit's date, see
# cmake/ZarikReproducible.cmake), listed in a fixed order, with fixed
# permissions and no owner.
set -eu
cd "$(dirname "$0")/.."

build=$1
dist=$2
name="Zarik Accessories 8.0"
module="$build/bin/$name.apx"
epoch_file="$build/SOURCE_DATE_EPOCH"
objdump=i686-w64-mingw32-objdump

fail() {
    echo "make-dist: $*" >&2
    exit 1
}

[ -f "$module" ] || fail "$module is missing: build the Windows target first"
debug_sections=$($objdump -h "$module" | awk '$2 ~ /^\.(z?debug_|stab)/ { printf " %s", $2 }')
[ -z "$debug_sections" ] ||
    fail "$module carries debug sections:$debug_sections; it must be the build's stripped module"
if $objdump -f "$module" | grep -q 'HAS_SYMS'; then
    fail "$module carries a symbol table; it must be the build's stripped module"
fi
[ -f "$epoch_file" ] || fail "$epoch_file is missing: configure the Windows build again"
epoch=$(cat "$epoch_file")
case $epoch in
    ''|*[!0-9]*) fail "$epoch_file holds \"$epoch\", not a number of seconds since 1970" ;;
esac

# Everything is made in a folder of its own first, and takes the place of
# the last package only when it is complete.
mkdir -p "$dist"
stage=$(mktemp -d "$dist/.make-dist.XXXXXX")
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$module" "$stage/$name/"
# Windows line ends, for the text editors of the machines the module runs on.
sed 's/$/\r/' docs/INSTALL.txt >"$stage/$name/INSTALL.txt"

# Python's zipfile writes no owner and takes the date it is given; a zip's
# dates are local times of 1980 or later, here the epoch's UTC time.
python3 - "$stage" "$name" "$epoch" <<'EOF'
import os, sys, time, zipfile
stage, name, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
date = time.gmtime(max(epoch, 315532800))[:6]

def entry(arcname, mode, compression):
    info = zipfile.ZipInfo(arcname, date_time=date)
    info.create_system = 3            # Unix, for the permissions below
    info.external_attr = mode << 16
    info.compress_type = compression
    return info

with zipfile.ZipFile(os.path.join(stage, name + ".zip"), "w") as archive:
    archive.writestr(entry(name + "/", 0o40755, zipfile.ZIP_STORED), b"")
    for arcname in (f"{name}/{name}.apx", f"{name}/INSTALL.txt"):
        with open(os.path.join(stage, arcname), "rb") as f:
            archive.writestr(entry(arcname, 0o100644, zipfile.ZIP_DEFLATED), f.read())
EOF

(cd "$stage" && sha256sum "$name/$name.apx" "$name/INSTALL.txt" "$name.zip") >"$stage/SHA256SUMS"

rm -rf "$dist/$name" "$dist/$name.zip" "$dist/SHA256SUMS"
mv "$stage/$name" "$stage/$name.zip" "$stage/SHA256SUMS" "$dist/"

size=$(wc -c <"$module" | tr -d ' ')
text=$($objdump -h "$module" | awk '$2 == ".text" { print $3 }')
echo "$dist/$name:"
ls -l "$dist/$name" | tail -n +2
echo "$dist/$name.zip"
echo "$dist/SHA256SUMS:"
cat "$dist/SHA256SUMS"
echo "module: $size bytes; code section .text: $((0x$text)) bytes; imports:" \
     $($objdump -p "$module" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
