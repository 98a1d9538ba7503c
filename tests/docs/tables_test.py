#!/usr/bin/env python3
"""The docs against the host's own tables: every step kind, every check and
every host entry zarik-host lists (zarik-host run --list) stands in
docs/scenarios.md, and the step kinds and checks in docs/host.md's tour, and
nothing stands there that the host does not have.

    tables_test.py --host ZARIK_HOST --docs DOCS_FOLDER
"""

import argparse
import os
import re
import subprocess
import sys
import unittest

ARGS = None


def listed(kind):
    """The rows of `zarik-host run --list kind`, each a list of its columns."""
    out = subprocess.run([ARGS.host, "run", "--list", kind], check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=60).stdout.decode("utf-8")
    return [re.split(r"\s{2,}", line.strip()) for line in out.splitlines() if line.strip()]


def read(name):
    with open(os.path.join(ARGS.docs, name), encoding="utf-8") as file:
        return file.read()


def section(text, heading):
    """The lines from the heading that starts with heading to the next one of
    its level or above."""
    lines = text.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(heading))
    level = len(heading) - len(heading.lstrip("#"))
    end = next((i for i in range(start + 1, len(lines))
                if re.match(r"#{1,%d} " % level, lines[i])), len(lines))
    return lines[start:end]


def table_rows(lines):
    """The cells of each body row of the markdown tables among lines."""
    rows = []
    for line in lines:
        if line.startswith("|") and not re.match(r"\|\s*-", line):
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            rows.append(cells)
    return rows


def tour_row(text, folder):
    """The tour's row for folder in docs/host.md."""
    return next(line for line in text.splitlines() if line.startswith("| `%s`" % folder))


def keys_in(line):
    """The words in backticks that a key is spelled like: a small letter first."""
    return {word for word in re.findall(r"`([a-z][A-Za-z]*)`", line)}


class Tables(unittest.TestCase):
    def test_step_kinds(self):
        kinds = [row[0] for row in listed("steps")]
        headings = [line for line in section(read("scenarios.md"), "## `steps`") if line.startswith("### ")]
        documented = [key for line in headings for key in re.findall(r'\{"(\w+)":', line)]
        self.assertEqual(sorted(documented), sorted(kinds), "scenarios.md: a section for each step kind")
        self.assertEqual(keys_in(tour_row(read("host.md"), "run/steps/")), set(kinds),
                         "host.md: the tour's steps/ names each step kind")

    def test_checks(self):
        checks = listed("checks")
        scenarios = read("scenarios.md")
        in_expect = [row[0] for row in checks if row[1] != "expectAtEnd only"]
        expect_table = [row[0].strip("`") for row in table_rows(section(scenarios, '### `{"expect"'))
                        if row[0] != "key"]
        self.assertEqual(sorted(expect_table), sorted(in_expect), "scenarios.md: a row for each check of expect")
        at_end = " ".join(section(scenarios, "### `expectAtEnd`"))
        for key, where, *_ in checks:
            if where != "expect and expectAtEnd":
                self.assertIn("`%s`" % key, at_end, "scenarios.md: expectAtEnd says where %s stands" % key)
        self.assertEqual(keys_in(tour_row(read("host.md"), "run/checks/")), {row[0] for row in checks},
                         "host.md: the tour's checks/ names each check")

    def test_entries(self):
        entries = [[row[0], row[1], "yes" if row[2] == "one element" else "", row[3]] for row in listed("entries")]
        documented = [[row[0], row[1].strip("`"), row[2], row[3]]
                      for row in table_rows(section(read("scenarios.md"), "## The host's entries"))
                      if row[0] != "entry"]
        self.assertEqual(documented, entries, "scenarios.md: the host's entries, as zarik-host run --list "
                                              "entries lists them")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--docs", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
