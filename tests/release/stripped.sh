#!/bin/sh
# Checks built module files as the build leaves them: each carries no symbol
# table and no debug information, its two exports are still found by name,
# and its debug link names the debug file beside it with that file's CRC, a
# file that holds the debug information and the symbol table.
#   stripped.sh MODULE...      (PE or ELF module files)
set -eu

failures=""
problem() {
    failures="$failures
  $1: $2"
}

# The names of a file's sections, one a line.
pe_sections() { i686-w64-mingw32-objdump -h "$1" | awk '$1 ~ /^[0-9]+$/ { print $2 }'; }
elf_sections() { readelf -S -W "$1" | sed -n 's/^ *\[ *[0-9]*\] \([^ ]*\) .*/\1/p'; }
# Whether a file has a symbol table (the PE's COFF one, the ELF's .symtab).
pe_symbols() { i686-w64-mingw32-objdump -f "$1" | grep -q HAS_SYMS; }
elf_symbols() { elf_sections "$1" | grep -qx '\.symtab'; }
# The names a loader finds: the PE's export table, the ELF's defined dynamic functions.
pe_exports() { i686-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p'; }
elf_exports() { readelf --dyn-syms -W "$1" | awk '$4 == "FUNC" && $7 != "UND" { sub(/@.*/, "", $8); print $8 }'; }

for module in "$@"; do
    debug="$module.debug"
    if [ ! -f "$module" ] || [ ! -f "$debug" ]; then
        problem "$module" "the module or its debug file is missing: build the module first"
        continue
    fi
    case $(i686-w64-mingw32-objdump -f "$module" | sed -n 's/.*file format //p') in
        pei-i386) format=pe ;;
        elf32-i386) format=elf ;;
        *) problem "$module" "neither a PE nor an ELF module"; continue ;;
    esac

    found=$(${format}_sections "$module" | grep -E '^\.(z?debug_|stab)' | tr '\n' ' ')
    [ -z "$found" ] || problem "$module" "carries debug sections: $found"
    ! ${format}_symbols "$module" || problem "$module" "carries a symbol table"
    for name in GetExportedFuncAddrs SetImportedFuncAddrs; do
        ${format}_exports "$module" | grep -qx "$name" || problem "$module" "does not export $name by name"
    done

    ${format}_sections "$debug" | grep -qx '\.debug_info' || problem "$debug" "holds no .debug_info"
    ${format}_sections "$debug" | grep -qx '\.debug_line' || problem "$debug" "holds no .debug_line"
    ${format}_symbols "$debug" || problem "$debug" "holds no symbol table"

    link=$(i686-w64-mingw32-objdump -Wk "$module" 2>/dev/null)
    linked=$(echo "$link" | sed -n 's/^ *Separate debug info file: //p')
    crc=$(echo "$link" | sed -n 's/^ *CRC value: 0x//p')
    # objdump writes the CRC without its leading zeros.
    [ -z "$crc" ] || crc=$(printf '%08x' "0x$crc")
    # gzip's trailer starts with the CRC-32 of its input, the debug link's CRC.
    actual=$(gzip -c <"$debug" | tail -c 8 | head -c 4 | od -An -tx4 | tr -d ' ')
    if [ "$linked" != "$(basename "$debug")" ]; then
        problem "$module" "its debug link names \"$linked\", not $(basename "$debug")"
    elif [ "$crc" != "$actual" ]; then
        problem "$module" "its debug link's CRC is 0x$crc, the debug file's 0x$actual"
    fi
done

if [ -n "$failures" ]; then
    echo "stripped: wrong:$failures" >&2
    exit 1
fi
echo "stripped: $# module(s): no symbols or debug information, exports by name, debug link and CRC right"
