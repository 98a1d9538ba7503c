#!/usr/bin/env python3
"""The layout check (layers.py) on small trees made for it: each thing it
refuses, caught once, and a tree that keeps to the layers passing."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402

# A host of three layers, low to high, and the program: base, middle (links
# base), and two front ends, left and right, that link middle and not each
# other; main.cpp links left and right.
GOOD = {
    "CMakeLists.txt": "add_executable(zarik-host main.cpp)\n"
                      "target_link_libraries(zarik-host PRIVATE zarik_host_left zarik_host_right)\n",
    "main.cpp": '#include "left/Left.h"\n#include "right/Right.h"\n',
    "base/CMakeLists.txt": "zarik_host_layer(base LINKS GSRoot SOURCES Base.cpp)\n",
    "base/Base.h": "",
    "base/Base.cpp": '#include "base/Base.h"\n',
    "middle/CMakeLists.txt": "zarik_host_layer(middle LINKS zarik_host_base SOURCES Middle.cpp part/Part.cpp)\n",
    "middle/Middle.h": '#include "base/Base.h"\n',
    "middle/Middle.cpp": '#include "middle/Middle.h"\n#include "middle/part/Part.h"\n',
    "middle/part/Part.h": '#include "base/Base.h"\n',
    "middle/part/Part.cpp": '#include "middle/part/Part.h"\n',
    "left/CMakeLists.txt": "zarik_host_layer(left LINKS zarik_host_middle SOURCES Left.cpp)\n",
    "left/Left.h": "",
    "left/Left.cpp": '#include "left/Left.h"\n#include "middle/Middle.h"\n#include "base/Base.h"\n',
    "right/CMakeLists.txt": "zarik_host_layer(right LINKS zarik_host_middle SOURCES Right.cpp)\n",
    "right/Right.h": "",
    "right/Right.cpp": '#include "right/Right.h"\n',
}

# Each case: what is changed in the good tree (None: the file goes), and
# what the check must say, in part.
CASES = [
    ("an include of a layer above", {"base/Base.cpp": '#include "base/Base.h"\n#include "middle/Middle.h"\n'},
     "platform/host/base/Base.cpp includes platform/host/middle/Middle.h: layer base does not link layer middle"),
    ("an upward include spelled relatively", {"base/Base.h": '#include "../middle/part/Part.h"\n'},
     "platform/host/base/Base.h includes platform/host/middle/part/Part.h: layer base does not link layer middle"),
    ("an include of a peer front end", {"left/Left.cpp": '#include "left/Left.h"\n#include "right/Right.h"\n'},
     "platform/host/left/Left.cpp includes platform/host/right/Right.h: layer left does not link layer right"),
    ("two units that depend on each other",
     {"middle/Other.h": "", "middle/Other.cpp": '#include "middle/Other.h"\n#include "middle/Middle.h"\n',
      "middle/Middle.cpp": '#include "middle/Middle.h"\n#include "middle/Other.h"\n'},
     "units that depend on each other: platform/host/middle/Middle -> platform/host/middle/Other -> "
     "platform/host/middle/Middle"),
    ("three units in a ring, across subfolders",
     {"middle/A.h": "", "middle/A.cpp": '#include "middle/part/Part.h"\n',
      "middle/part/Part.cpp": '#include "middle/part/Part.h"\n#include "middle/Middle.h"\n',
      "middle/Middle.cpp": '#include "middle/Middle.h"\n#include "middle/A.h"\n'},
     "units that depend on each other: platform/host/middle/A -> platform/host/middle/part/Part -> "
     "platform/host/middle/Middle -> platform/host/middle/A"),
    ("a header that includes itself", {"base/Base.h": '#include "base/Base.h"\n'},
     "include cycle: platform/host/base/Base.h -> platform/host/base/Base.h"),
    ("a source outside every layer", {"Loose.cpp": ""}, "platform/host/Loose.cpp is in no layer"),
    ("a folder no layer declares", {"extra/Extra.cpp": ""},
     "platform/host/extra/ is no layer: its CMakeLists.txt declares none"),
    ("a layer declared under another name", {"right/CMakeLists.txt": "zarik_host_layer(wrong LINKS zarik_host_middle)\n"},
     "platform/host/right/CMakeLists.txt declares the layer wrong, not right"),
    ("layers that link each other", {"base/CMakeLists.txt": "zarik_host_layer(base LINKS zarik_host_middle)\n"},
     "layer base links, through middle, a layer that links it back"),
    ("a link to no layer", {"right/CMakeLists.txt": "zarik_host_layer(right LINKS zarik_host_nowhere)\n"},
     "layer right links zarik_host_nowhere, which is no layer"),
    ("a long file", {"base/Base.cpp": "\n" * 501}, "platform/host/base/Base.cpp: 501 lines, more than 500"),
]


def make_tree(root, files):
    for relative, text in files.items():
        if text is None:
            continue
        path = os.path.join(root, "platform", "host", relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
    for part in ("include", "gsroot", "dg"):
        os.makedirs(os.path.join(root, "platform", part), exist_ok=True)


def check(changes):
    files = dict(GOOD)
    files.update(changes)
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, files)
        return layers.Layout(root).check()


class Layers(unittest.TestCase):
    def test_a_tree_that_keeps_to_its_layers_passes(self):
        self.assertEqual(check({}), [])

    def test_each_refusal(self):
        for what, changes, expected in CASES:
            with self.subTest(what):
                wrong = check(changes)
                self.assertTrue(any(expected in line for line in wrong), "\n".join(wrong) or "nothing refused")


if __name__ == "__main__":
    unittest.main()
