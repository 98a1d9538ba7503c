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


def run(glyph_text, output_exists=False):
    folder = tempfile.mkdtemp()
    glyph = os.path.join(folder, "glyph.txt")
    ico = os.path.join(folder, "out.ico")
    with open(glyph, "w") as f:
        f.write(glyph_text)
    if output_exists:
        with open(ico, "wb") as f:
            f.write(b"previous")
    result = subprocess.run([sys.executable, MAKE_ICON, glyph, ico], capture_output=True, text=True)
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


if __name__ == "__main__":
    MAKE_ICON = sys.argv.pop(1)
    unittest.main()
