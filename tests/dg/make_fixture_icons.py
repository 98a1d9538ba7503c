#!/usr/bin/env python3
"""Writes the DG test fixture's icons (.ico files) into the folder given.

Each icon has one image of one colour, except its top-left pixel, which the
mask makes see-through, and its bottom-right pixel, which is black (so a
reader that takes the rows in the wrong order shows it). The images are
palettized, 4 or 8 bits a pixel, laid out as icon files are: ICONDIR, one
ICONDIRENTRY, BITMAPINFOHEADER (height doubled), palette, colour bitmap
bottom row first, AND mask.

Usage: make_fixture_icons.py OUTPUT_DIR
"""

import os
import struct
import sys

# name: (width, height, bits a pixel, colour)
ICONS = {
    "red4":     (12, 12, 4, (255, 0, 0)),
    "green8":   (12, 12, 8, (0, 200, 0)),
    "gray4":    (12, 12, 4, (128, 128, 128)),
    "blue8":    (80, 60, 8, (0, 0, 255)),
    "yellow4":  (10, 10, 4, (255, 255, 0)),
}

BLACK = (0, 0, 0)


def image(width, height, bits, colour):
    palette = [BLACK, colour] + [BLACK] * ((1 << bits) - 2)
    stride = ((width * bits + 31) // 32) * 4
    mask_stride = ((width + 31) // 32) * 4
    rows = []
    mask_rows = []
    for y in range(height - 1, -1, -1):  # bottom row first
        indexes = [1] * width
        if y == height - 1:
            indexes[width - 1] = 0
        if y == 0:
            indexes[0] = 0
        row = bytearray()
        if bits == 8:
            row += bytes(indexes)
        else:
            for x in range(0, width, 2):
                hi = indexes[x]
                lo = indexes[x + 1] if x + 1 < width else 0
                row.append((hi << 4) | lo)
        row += b"\0" * (stride - len(row))
        rows.append(bytes(row))
        mask = bytearray(mask_stride)
        if y == 0:
            mask[0] |= 0x80
        mask_rows.append(bytes(mask))
    header = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, bits, 0,
                         (stride + mask_stride) * height, 0, 0, 0, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    return header + pal + b"".join(rows) + b"".join(mask_rows)


def icon_file(width, height, bits, colour):
    data = image(width, height, bits, colour)
    colours = 16 if bits == 4 else 0
    entry = struct.pack("<BBBBHHII", width % 256, height % 256, colours, 0, 1, bits, len(data), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + data


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_fixture_icons.py OUTPUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (w, h, bits, colour) in ICONS.items():
        path = os.path.join(out, name + ".ico")
        with open(path + ".tmp", "wb") as f:
            f.write(icon_file(w, h, bits, colour))
        os.replace(path + ".tmp", path)


if __name__ == "__main__":
    main()
