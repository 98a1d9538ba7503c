#!/usr/bin/env python3
"""The fault matrix's entries against the host's own (zarik-host run --list
entries): every entry the matrix faults is one the host implements, and the
matrix limits a fault to one element exactly where the host's calls of the
entry name one.

    entries_test.py --host ZARIK_HOST
"""

import argparse
import os
import re
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matrix  # noqa: E402

HOST = None


def host_entries():
    """The host's entries: number -> whether its calls name one element."""
    out = subprocess.run([HOST, "run", "--list", "entries"], check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=60).stdout.decode("utf-8")
    entries = {}
    for line in out.splitlines():
        number, _name, names, _does = re.split(r"\s{2,}", line.strip(), maxsplit=3)
        entries[int(number)] = names == "one element"
    return entries


class Entries(unittest.TestCase):
    def test_the_matrix_faults_the_host_entries_as_the_host_knows_them(self):
        host = host_entries()
        for number, entry in sorted(matrix.ENTRIES.items()):
            self.assertIn(number, host, "the matrix faults entry %d, which the host does not implement" % number)
            self.assertEqual(entry.knows_element, host[number],
                             "entry %d: the matrix's knows_element, against whether the host's calls of it name "
                             "one element" % number)

    def test_every_entry_a_command_calls_is_in_the_matrix(self):
        for command in matrix.COMMANDS:
            for number in command.entries:
                self.assertIn(number, matrix.ENTRIES, "%s calls entry %d" % (command.name, number))


def main():
    global HOST
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    args, rest = parser.parse_known_args()
    HOST = args.host
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
