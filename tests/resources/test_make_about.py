#!/usr/bin/python3
"""The About box's picture generator on broken layouts and on the real one.

Usage: test_make_about.py PATH/TO/make_about.py PATH/TO/about.txt FONT_FOLDER
"""
import os
import subprocess
import sys
import tempfile
import unittest

MAKE_ABOUT = ABOUT_TXT = FONT_DIR = None
ADDRESS = "https://www.zarik.example/about/"

# A small layout: a heading, a wrapped paragraph, the address, a turned logo.
GOOD = """size 200 100
grey paper 220
grey type 40
background paper
font body DejaVuSansCondensed.ttf 11
lines 4 4 14 body type
    Heading
paragraph 4 20 90 14 body type
    some words to wrap
    over lines
address 4 80 170 15 body type
turned 180 4 body type
    Logo
"""


def run(layout_text, address=ADDRESS, outputs_exist=False):
    folder = tempfile.mkdtemp()
    layout = os.path.join(folder, "about.txt")
    with open(layout, "w") as f:
        f.write(layout_text)
    picture, link = os.path.join(folder, "picture.ico"), os.path.join(folder, "link.ico")
    if outputs_exist:
        for path in (picture, link):
            with open(path, "wb") as f:
                f.write(b"previous")
    result = subprocess.run([sys.executable, MAKE_ABOUT, layout, "--address", address, "--font-dir", FONT_DIR,
                             picture, link], capture_output=True, text=True)
    data = []
    for path in (picture, link):
        if os.path.exists(path):
            with open(path, "rb") as f:
                data.append(f.read())
        else:
            data.append(None)
    return result, data, sorted(os.listdir(folder))


class BrokenLayouts(unittest.TestCase):
    CASES = [
        # (what, change to GOOD (none when both are empty), address, where, part of the message)
        ("unknown line", ("background paper", "background paper\nborder 1"), ADDRESS, ":5:",
         "unknown line 'border'"),
        ("font file missing", ("DejaVuSansCondensed.ttf", "NoSuchFont.ttf"), ADDRESS, ":5:", "not found"),
        ("grey not named", ("address 4 80 170 15 body type", "address 4 80 170 15 body ink"), ADDRESS, ":11:",
         "no grey named 'ink'"),
        ("address too wide", ("", ""), ADDRESS + "and/some/more/", ":11:", "more than the link's 170x15"),
        ("texts touch", ("paragraph 4 20", "paragraph 4 12"), ADDRESS, ":8:", "touches the 'lines' of"),
        ("outside the picture", ("turned 180 4", "turned 190 4"), ADDRESS, ":12:", "outside the 200x100 picture"),
        ("no address", ("address 4 80 170 15 body type\n", ""), ADDRESS, "about.txt:", "0 'address' lines"),
        ("stray text line", ("size 200 100\n", "size 200 100\n    words\n"), ADDRESS, ":2:",
         "an indented text line belongs under"),
        ("word wider than its paragraph", ("over lines", "overwhelminglylongword"), ADDRESS, ":8:",
         "alone is wider than 90 pixels"),
    ]

    def test_each_fails_with_its_place_and_writes_nothing(self):
        for what, (old, new), address, where, message in self.CASES:
            with self.subTest(what):
                self.assertIn(old, GOOD)
                result, data, leftovers = run(GOOD.replace(old, new, 1), address, outputs_exist=True)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(where, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, "one line of error")
                # The previous outputs stay as they were; no temporary is left.
                self.assertEqual(data, [b"previous", b"previous"])
                self.assertEqual(leftovers, ["about.txt", "link.ico", "picture.ico"])

    def test_the_small_layout_itself_is_good(self):
        result, data, _ = run(GOOD)
        self.assertEqual(result.returncode, 0, result.stderr)


class TheAboutBox(unittest.TestCase):
    def test_same_bytes_every_run(self):
        with open(ABOUT_TXT) as f:
            layout = f.read()
        first, data1, _ = run(layout)
        second, data2, _ = run(layout)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertEqual(data1, data2)
        # One image each, 500x270 (given as 0x0, as 256 and more are) and 170x15, 8 bits.
        picture, link = data1
        self.assertEqual(picture[:10], bytes([0, 0, 1, 0, 1, 0, 0, 0, 0, 0]))
        self.assertEqual(link[:10], bytes([0, 0, 1, 0, 1, 0, 170, 15, 0, 0]))
        for ico, (w, h) in ((picture, (500, 270)), (link, (170, 15))):
            self.assertEqual(int.from_bytes(ico[22 + 4:22 + 8], "little"), w)
            self.assertEqual(int.from_bytes(ico[22 + 8:22 + 12], "little"), 2 * h)
            self.assertEqual(int.from_bytes(ico[22 + 14:22 + 16], "little"), 8)

    def test_the_address_is_the_one_given(self):
        with open(ABOUT_TXT) as f:
            layout = f.read()
        _, (_, one), _ = run(layout, "https://one.example/")
        _, (_, other), _ = run(layout, "https://other.example/")
        self.assertNotEqual(one, other)


if __name__ == "__main__":
    MAKE_ABOUT, ABOUT_TXT, FONT_DIR = sys.argv[1:4]
    del sys.argv[1:4]
    unittest.main()
