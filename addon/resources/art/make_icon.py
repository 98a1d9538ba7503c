#!/usr/bin/env python3
"""Turns a glyph kept as text into a Windows icon file (.ico) with one image.

Usage: make_icon.py [--grayed] GLYPH.txt OUTPUT.ico

The glyph file is plain text:

    # comment lines start with '#' (blank lines are ignored too)
    size 10 10              width and height in pixels (1..256)
    bits 8                  4 (16 colours) or 8 (256 colours)
    colour . 207 207 207    a pixel character and its red, green, blue
    colour W white          ... or one of the 16 standard colour names
    colour _ transparent    ... or a see-through pixel
    pixels                  the rows follow, top row first, one character
    ..........              per pixel, exactly `width` characters a row
    (height rows)

A 4-bit image always carries the standard 16-colour Windows palette, and its
colours must be colours of that palette. An 8-bit image carries the colours in
the order the file declares them (index 0 first), the rest of its 256 entries
black. A see-through pixel is palette index 0 with its mask bit set.

With --grayed, the icon is the glyph's disabled look, derived from the same
drawing rather than drawn again: the glyph's first colour line names its
background, and every other pixel that is not see-through is a stroke. Strokes
become mid gray (128, 128, 128); a white (255, 255, 255) copy of the strokes,
one pixel below and to the right, shows wherever the gray does not cover it;
all else stays as it was. This gives the engraved look of a disabled control.

The output is the same bytes for the same input on every run: an ICONDIR, one
ICONDIRENTRY, then the image as a BITMAPINFOHEADER (height doubled for the
colour and mask bitmaps), the palette, the colour bitmap bottom row first with
rows padded to 4 bytes, and the 1-bit mask laid out the same way. The writer
itself, encode_icon_image, also writes the About box's pictures
(make_about.py).
"""

import os
import struct
import sys

# The standard 16-colour Windows palette, in palette order.
STANDARD_16 = [
    ("black", (0, 0, 0)),
    ("maroon", (128, 0, 0)),
    ("green", (0, 128, 0)),
    ("olive", (128, 128, 0)),
    ("navy", (0, 0, 128)),
    ("purple", (128, 0, 128)),
    ("teal", (0, 128, 128)),
    ("silver", (192, 192, 192)),
    ("gray", (128, 128, 128)),
    ("red", (255, 0, 0)),
    ("lime", (0, 255, 0)),
    ("yellow", (255, 255, 0)),
    ("blue", (0, 0, 255)),
    ("fuchsia", (255, 0, 255)),
    ("aqua", (0, 255, 255)),
    ("white", (255, 255, 255)),
]
STANDARD_BY_NAME = {name: rgb for name, rgb in STANDARD_16}
TRANSPARENT = "transparent"


class GlyphError(Exception):
    pass


class Glyph:
    def __init__(self):
        self.width = None
        self.height = None
        self.bits = None
        self.colours = {}       # character -> (r, g, b) or TRANSPARENT, in declared order
        self.rows = []


def parse_glyph(path):
    try:
        with open(path, "r", encoding="ascii") as f:
            lines = f.read().split("\n")
        # Blank lines at the end of the file are not pixel rows.
        while lines and lines[-1].strip() == "":
            lines.pop()
    except (OSError, UnicodeDecodeError) as e:
        raise GlyphError(f"{path}: cannot read the glyph: {e}")

    glyph = Glyph()
    in_pixels = False
    for number, raw in enumerate(lines, start=1):
        where = f"{path}:{number}"
        line = raw.rstrip("\r")
        if in_pixels:
            if len(glyph.rows) == glyph.height:
                raise GlyphError(f"{where}: more than {glyph.height} pixel rows")
            if len(line) != glyph.width:
                raise GlyphError(f"{where}: a pixel row has {len(line)} characters, "
                                 f"the glyph is {glyph.width} wide")
            for column, ch in enumerate(line):
                if ch not in glyph.colours:
                    raise GlyphError(f"{where}: column {column + 1}: pixel character "
                                     f"'{ch}' has no colour line")
            glyph.rows.append(line)
            continue

        stripped = line.strip()
        if stripped == "" or stripped.startswith("#"):
            continue
        words = stripped.split()
        keyword = words[0]
        if keyword == "size":
            if len(words) != 3 or not all(w.isdigit() for w in words[1:]):
                raise GlyphError(f"{where}: expected 'size WIDTH HEIGHT'")
            glyph.width, glyph.height = int(words[1]), int(words[2])
            if not (1 <= glyph.width <= 256 and 1 <= glyph.height <= 256):
                raise GlyphError(f"{where}: width and height must be 1 to 256")
        elif keyword == "bits":
            if len(words) != 2 or words[1] not in ("4", "8"):
                raise GlyphError(f"{where}: expected 'bits 4' or 'bits 8'")
            glyph.bits = int(words[1])
        elif keyword == "colour":
            parse_colour(glyph, line, words, where)
        elif keyword == "pixels":
            if glyph.width is None or glyph.bits is None:
                raise GlyphError(f"{where}: 'size' and 'bits' must come before 'pixels'")
            if not glyph.colours:
                raise GlyphError(f"{where}: no colour lines before 'pixels'")
            in_pixels = True
        else:
            raise GlyphError(f"{where}: unknown line '{keyword}'")

    if not in_pixels:
        raise GlyphError(f"{path}: no 'pixels' line")
    if len(glyph.rows) != glyph.height:
        raise GlyphError(f"{path}: {len(glyph.rows)} pixel rows, the glyph is "
                         f"{glyph.height} high")
    check_palette(glyph, path)
    return glyph


def parse_colour(glyph, line, words, where):
    # The pixel character may be any printable character but blank, so take it
    # from the line itself rather than from the split words.
    rest = line.strip()[len("colour"):]
    if not rest.startswith(" ") or len(rest.strip()) == 0:
        raise GlyphError(f"{where}: expected 'colour CHAR R G B', 'colour CHAR NAME' "
                         f"or 'colour CHAR transparent'")
    ch = rest.strip()[0]
    values = rest.strip()[1:].split()
    if ch in glyph.colours:
        raise GlyphError(f"{where}: pixel character '{ch}' has a colour already")
    if len(values) == 1 and values[0] == TRANSPARENT:
        glyph.colours[ch] = TRANSPARENT
    elif len(values) == 1 and values[0] in STANDARD_BY_NAME:
        glyph.colours[ch] = STANDARD_BY_NAME[values[0]]
    elif len(values) == 3 and all(v.isdigit() and int(v) <= 255 for v in values):
        glyph.colours[ch] = tuple(int(v) for v in values)
    else:
        raise GlyphError(f"{where}: colour of '{ch}' must be R G B (0 to 255 each), "
                         f"a standard colour name or 'transparent'")


def check_palette(glyph, path):
    opaque = [c for c in glyph.colours.values() if c != TRANSPARENT]
    if glyph.bits == 4:
        standard = [rgb for _, rgb in STANDARD_16]
        for ch, colour in glyph.colours.items():
            if colour != TRANSPARENT and colour not in standard:
                raise GlyphError(f"{path}: colour of '{ch}' {colour} is not one of the "
                                 f"16 standard colours a 4-bit icon carries")
    elif len(set(opaque)) > 256:
        raise GlyphError(f"{path}: more than 256 colours")


GRAY = (128, 128, 128)
WHITE = (255, 255, 255)


def grayed(glyph):
    """The glyph's disabled look (see --grayed above), as a new glyph."""
    background = next(iter(glyph.colours.values()))

    def stroke(x, y):
        if x < 0 or y < 0:
            return False
        colour = glyph.colours[glyph.rows[y][x]]
        return colour != TRANSPARENT and colour != background

    # Pixel characters for the gray and the white that no glyph can use, as
    # glyph files are ASCII.
    gray_ch, white_ch = "\u2592", "\u2591"

    result = Glyph()
    result.width, result.height, result.bits = glyph.width, glyph.height, glyph.bits
    # The background first (in an 8-bit image it keeps its palette index),
    # any see-through characters, then the gray and the white.
    for ch, colour in glyph.colours.items():
        if colour == background or colour == TRANSPARENT:
            result.colours[ch] = colour
    result.colours[gray_ch] = GRAY
    result.colours[white_ch] = WHITE
    for y, row in enumerate(glyph.rows):
        pixels = []
        for x, ch in enumerate(row):
            if stroke(x, y):
                pixels.append(gray_ch)
            elif stroke(x - 1, y - 1):
                pixels.append(white_ch)
            else:
                pixels.append(ch)
        result.rows.append("".join(pixels))
    return result


def build_palette(glyph):
    """The palette as a list of (r, g, b), and the index of each character."""
    if glyph.bits == 4:
        palette = [rgb for _, rgb in STANDARD_16]
    else:
        palette = []
        for colour in glyph.colours.values():
            if colour != TRANSPARENT and colour not in palette:
                palette.append(colour)
        palette += [(0, 0, 0)] * (256 - len(palette))
    index = {}
    for ch, colour in glyph.colours.items():
        index[ch] = 0 if colour == TRANSPARENT else palette.index(colour)
    return palette, index


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def encode_icon(glyph):
    palette, index = build_palette(glyph)
    rows = [[index[ch] for ch in row] for row in glyph.rows]
    masks = [[glyph.colours[ch] == TRANSPARENT for ch in row] for row in glyph.rows]
    return encode_icon_image(glyph.width, glyph.height, glyph.bits, palette, rows, masks)


def encode_icon_image(width, height, bits, palette, rows, masks=None):
    """An icon file of one image, shared by every generator of the module's art.

    palette: (r, g, b) colours, at most 2**bits of them; rows: `height` rows,
    top row first, of `width` palette indices each; masks: rows of the same
    shape, true where a pixel is see-through, or None for an opaque image.
    Widths and heights of 256 and more are given as 0 in the directory entry,
    the usual way for such images; the image's own header holds the sizes.
    """
    w, h = width, height
    if len(palette) > 1 << bits:
        raise ValueError(f"{len(palette)} colours do not fit a {bits}-bit palette")
    if len(rows) != h or any(len(row) != w for row in rows):
        raise ValueError(f"the pixel rows are not {w}x{h}")
    palette = list(palette) + [(0, 0, 0)] * ((1 << bits) - len(palette))

    colour_rows = []
    mask_rows = []
    for y in reversed(range(h)):                # bottom-up
        indices = list(rows[y])
        if bits == 8:
            colour = bytes(indices)
        else:
            if len(indices) % 2:
                indices.append(0)
            colour = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(indices), 2))
        colour_rows.append(padded(colour))

        mask = bytearray((w + 7) // 8)
        if masks is not None:
            for x, clear in enumerate(masks[y]):
                if clear:
                    mask[x // 8] |= 0x80 >> (x % 8)
        mask_rows.append(padded(bytes(mask)))

    pixels = b"".join(colour_rows) + b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, bits, 0, len(pixels), 0, 0, 0, 0)
    quads = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    image = header + quads + pixels

    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII",
                        w if w < 256 else 0,
                        h if h < 256 else 0,
                        16 if bits == 4 else 0,
                        0, 1, bits, len(image), 6 + 16)
    return icondir + entry + image


def write_atomically(outputs, program):
    """Writes {path: bytes} beside each target and renames them into place
    only once all are written, so a failed run never leaves half an icon.
    Answers 0, or 1 after saying on stderr which file could not be written."""
    written = []
    target = None
    try:
        for target, data in outputs.items():
            written.append(target + ".tmp")
            with open(target + ".tmp", "wb") as f:
                f.write(data)
        for target in outputs:
            os.replace(target + ".tmp", target)
    except OSError as e:
        sys.stderr.write(f"{program}: {target}: cannot write the icon: {e}\n")
        for temporary in written:
            try:
                os.remove(temporary)
            except OSError:
                pass
        return 1
    return 0


def main(argv):
    args = argv[1:]
    gray = bool(args) and args[0] == "--grayed"
    if gray:
        args = args[1:]
    if len(args) != 2:
        sys.stderr.write("usage: make_icon.py [--grayed] GLYPH.txt OUTPUT.ico\n")
        return 2
    source, target = args
    try:
        glyph = parse_glyph(source)
        data = encode_icon(grayed(glyph) if gray else glyph)
    except GlyphError as e:
        sys.stderr.write(f"make_icon: {e}\n")
        return 1
    return write_atomically({target: data}, "make_icon")


if __name__ == "__main__":
    sys.exit(main(sys.argv))
