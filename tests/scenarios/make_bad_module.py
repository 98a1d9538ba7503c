#!/usr/bin/env python3
"""Makes the bad module files of the bad-input cases (CMakeLists.txt here).

  make_bad_module.py truncate SOURCE DEST   DEST: the first half of SOURCE
  make_bad_module.py elf-header DEST        DEST: the headers of a 32-bit x86
                                            ELF shared object, and nothing else
  make_bad_module.py pe-header DEST         DEST: the headers of a 32-bit x86
                                            Windows DLL, and nothing else

The header-only files stand for the other target's module where the build
does not have it: a host must refuse them for their format alone.
"""
import os
import struct
import sys


def elf_header():
    # ELF32, little-endian, ET_DYN, EM_386, one PT_LOAD right after the header.
    ident = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9)
    header = ident + struct.pack("<HHIIIIIHHHHHH", 3, 3, 1, 0, 52, 0, 0, 52, 32, 1, 0, 0, 0)
    load = struct.pack("<IIIIIIII", 1, 0, 0, 0, 84, 84, 5, 0x1000)
    return header + load


def pe_header():
    # MZ stub pointing at a PE header: i386, DLL, PE32 optional header, no sections.
    dos = bytearray(0x40)
    dos[0:2] = b"MZ"
    dos[0x3C:0x40] = struct.pack("<I", 0x40)
    optional = bytearray(224)
    optional[0:2] = struct.pack("<H", 0x10B)
    coff = struct.pack("<HHIIIHH", 0x14C, 0, 0, 0, 0, len(optional), 0x2102)
    return bytes(dos) + b"PE\0\0" + coff + bytes(optional)


def write(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(data)
    os.replace(temporary, path)


def main(argv):
    if len(argv) == 4 and argv[1] == "truncate":
        with open(argv[2], "rb") as source:
            data = source.read()
        write(argv[3], data[: len(data) // 2])
    elif len(argv) == 3 and argv[1] == "elf-header":
        write(argv[2], elf_header())
    elif len(argv) == 3 and argv[1] == "pe-header":
        write(argv[2], pe_header())
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
