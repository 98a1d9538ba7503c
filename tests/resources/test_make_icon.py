#!/usr/bin/env python3
"""The icon generator on broken and on good glyph files.

Usage: test_make_icon.py PATH/TO/make_icon.py
"""
import os
import subprocess
import sys
import tempfile
import unittest

MAKE_ICON = None

GOOD = """# a test glyph
size 3 2
bits 4
colour _ transparent
colour K black
colour R red
pixels
K_R
RKK
"""


def run(glyph_text, output_exists=False, options=()):
    folder = tempfile.mkdtemp()
    glyph = os.path.join(folder, "glyph.txt")
    ico = os.path.join(folder, "out.ico")
    with open(glyph, "w") as f:
        f.write(glyph_text)
    if output_exists:
        with open(ico, "wb") as f:
            f.write(b"previous")
    result = subprocess.run([sys.executable, MAKE_ICON, *options, glyph, ico], capture_output=True, text=True)
    data = None
    if os.path.exists(ico):
        with open(ico, "rb") as f:
            data = f.read()
    leftovers = sorted(os.listdir(folder))
    return result, data, leftovers


class BrokenGlyphs(unittest.TestCase):
    CASES = [
        # (what, change to GOOD, where, part of the message)
        ("row too short", ("RKK\n", "RK\n"), ":9:", "has 2 characters"),
        ("unknown pixel", ("RKK\n", "RKX\n"), ":9:", "'X' has no colour line"),
        ("too many rows", ("RKK\n", "RKK\nKKK\n"), ":10:", "more than 2 pixel rows"),
        ("too few rows", ("RKK\n", ""), "glyph.txt:", "1 pixel rows"),
        ("colour not in the 16", ("colour R red", "colour R 250 0 0"), "glyph.txt:", "not one of the"),
        ("bad depth", ("bits 4", "bits 24"), ":3:", "'bits 4' or 'bits 8'"),
        ("unknown line", ("bits 4", "bits 4\ndepth 4"), ":4:", "unknown line 'depth'"),
        ("colour twice", ("colour R red", "colour R red\ncolour R blue"), ":7:", "has a colour already"),
        ("no pixels line", ("pixels\nK_R\nRKK\n", ""), "glyph.txt:", "no 'pixels' line"),
    ]

    def test_each_fails_with_its_place_and_writes_nothing(self):
        for what, (old, new), where, message in self.CASES:
            with self.subTest(what):
                self.assertIn(old, GOOD)
                result, data, leftovers = run(GOOD.replace(old, new, 1), output_exists=True)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(where, result.stderr)
                self.assertIn(message, result.stderr)
                # The previous output stays as it was; no temporary is left.
                self.assertEqual(data, b"previous")
                self.assertEqual(leftovers, ["glyph.txt", "out.ico"])


class GoodGlyph(unittest.TestCase):
    def test_same_bytes_every_run_and_the_expected_layout(self):
        first, data1, _ = run(GOOD)
        second, data2, _ = run(GOOD)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(data1, data2)
        # ICONDIR, then the entry: 3x2, 16 colours, 1 plane, 4 bits, image at 22.
        self.assertEqual(data1[:6], bytes([0, 0, 1, 0, 1, 0]))
        self.assertEqual(data1[6:10], bytes([3, 2, 16, 0]))
        self.assertEqual(int.from_bytes(data1[18:22], "little"), 22)
        image = data1[22:]
        self.assertEqual(int.from_bytes(image[8:12], "little"), 4)   # height doubled
        pixels = image[40 + 64:]
        # Bottom row first, 4-byte rows: "RKK" = red(9) black black, then
        # "K_R" = black, see-through (index 0), red.
        self.assertEqual(pixels[:8], bytes([0x90, 0x00, 0, 0, 0x00, 0x90, 0, 0]))
        # Mask: bottom row opaque, top row's middle pixel set.
        self.assertEqual(pixels[8:16], bytes([0, 0, 0, 0, 0x40, 0, 0, 0]))


class GrayedGlyph(unittest.TestCase):
    # Strokes in two colours on a face (the first colour line), one of them
    # at the bottom right corner.
    STROKES = """size 4 3
bits 8
colour . 212 208 200
colour # 0 0 0
colour r 255 0 0
pixels
#...
.r..
...#
"""

    def test_strokes_turn_gray_over_a_white_copy_one_pixel_down_right(self):
        result, data, _ = run(self.STROKES, options=["--grayed"])
        self.assertEqual(result.returncode, 0, result.stderr)
        image = data[22:]
        palette = [tuple(image[40 + 4 * i: 43 + 4 * i][::-1]) for i in range(3)]
        self.assertEqual(palette, [(212, 208, 200), (128, 128, 128), (255, 255, 255)])
        self.assertEqual(image[40 + 4 * 3: 40 + 1024], bytes(1024 - 12))   # the rest black
        # Rows bottom first; face 0, gray 1, white 2. The white copy of (0, 0)
        # lies under the gray of (1, 1); that of (1, 1) shows at (2, 2); that
        # of (3, 2) falls outside.
        pixels = image[40 + 1024:]
        self.assertEqual(pixels[:12], bytes([0, 0, 2, 1,
                                             0, 1, 0, 0,
                                             1, 0, 0, 0]))


if __name__ == "__main__":
    MAKE_ICON = sys.argv.pop(1)
    unittest.main()
