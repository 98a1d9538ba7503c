#!/usr/bin/env python3
"""Writes bad scenarios that hold a text of a megabyte, too large to keep in
the repository: the host must refuse each with one short line that still
says what and where.

Usage: make_long_texts.py FOLDER NAME...

Each NAME is one of the scenarios below; it is written to FOLDER/NAME.
"""

import json
import os
import sys

MEGABYTE = 1 << 20
PLAN = [{"id": "t1", "type": "text", "text": "Room"}]


def text(start):
    """A megabyte of text that begins with start."""
    return start + "x" * (MEGABYTE - len(start))


def dumped(scenario):
    return json.dumps(scenario, indent=1)


SCENARIOS = {
    # Found while the module runs: no dialog is open to click on.
    "long-dialog-title.json": lambda: dumped(
        {"plan": PLAN, "steps": [{"click": {"dialog": text("Align"), "item": 1}}]}),
    # A key nobody knows, named in the pointer and in the message.
    "long-unknown-key.json": lambda: dumped(
        {"plan": [{"id": "t1", "type": "text", text("colour"): 1}], "steps": []}),
    # An element id the plan does not have.
    "long-element-id.json": lambda: dumped(
        {"plan": PLAN, "steps": [{"select": [text("t")]}]}),
    # A string that runs to the end of the file: the parser's last token.
    "long-unterminated-string.json": lambda: '{"plan": [], "steps": [], "description": "' + text("Room"),
}


def main():
    folder, names = sys.argv[1], sys.argv[2:]
    os.makedirs(folder, exist_ok=True)
    for name in names:
        if name not in SCENARIOS:
            sys.exit("make_long_texts.py: no scenario %s (known: %s)" % (name, ", ".join(sorted(SCENARIOS))))
        with open(os.path.join(folder, name), "w", encoding="utf-8") as out:
            out.write(SCENARIOS[name]())


if __name__ == "__main__":
    main()
