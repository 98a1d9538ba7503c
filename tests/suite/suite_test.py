#!/usr/bin/env python3
"""zarik-host test, as an engineer and CI use it, on either target (the
Windows host under Wine through --emulator):

- the repository's scenarios (examples and tests/scenarios): a PASS line for
  each in the files' order, "N passed, 0 failed", exit 0, and the JUnit XML
  read back by a JUnit reader (python3-junitparser): a testcase for each, all
  passed;
- a folder of a scenario that holds, one that fails, one the host refuses
  and one cut short at a step: their lines, exit 2, and in the XML the
  failed expectation as the failure's message, the refusal as an error;
- a table of command lines, each with its exit status and first line.

    suite_test.py --host ZARIK_HOST --source SOURCE --work WORK [--emulator CMD;ARGS]
"""

import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import unittest

import junitparser

ARGS = None


def host(*args, cwd=None):
    """Runs zarik-host; its exit status, standard output and standard error."""
    run = subprocess.run(ARGS.emulator + [ARGS.host] + list(args), stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=900, cwd=cwd)
    return run.returncode, run.stdout.decode("utf-8", "replace"), run.stderr.decode("utf-8", "replace")


def folder(name):
    path = os.path.join(ARGS.work, name)
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


def write(path, document):
    with open(path, "w", encoding="utf-8") as file:
        json.dump(document, file, indent=1)
    return path


def cases(xml):
    """Every testcase of a JUnit file, by its file attribute."""
    suites = junitparser.JUnitXml.fromfile(xml)
    found = {}
    for suite in suites:
        for case in suite:
            found[case._elem.get("file")] = case
    return found


PLAN = {"plan": [{"id": "t1", "type": "text", "text": "Room 12b"}], "selection": ["t1"]}


def scenario(steps, **rest):
    document = dict(PLAN, steps=steps)
    document.update(rest)
    return document


UPPERCASE_HOLDS = [{"menu": "To Uppercase"}, {"expect": {"texts": {"t1": "ROOM 12B"}}}]
UPPERCASE_FAILS = [{"menu": "To Uppercase"}, {"expect": {"texts": {"t1": "ROOM 12b"}}}]


class Repository(unittest.TestCase):
    def test_the_repositorys_scenarios_hold_and_read_back_as_junit(self):
        work = folder("repository")
        xml = os.path.join(work, "out.xml")
        status, out, err = host("test", "examples", "tests/scenarios", "--junit", xml, cwd=ARGS.source)
        self.assertEqual(status, 0, out + err)
        files = sorted(os.path.relpath(path, ARGS.source).replace(os.sep, "/")
                       for pattern in ("examples/*.json", "tests/scenarios/*.json")
                       for path in glob.glob(os.path.join(ARGS.source, pattern)))
        lines = out.splitlines()
        self.assertEqual(lines[-1], "%d passed, 0 failed" % len(files), out)
        shown = [re.match(r"PASS (\S+) \(\d+ expectations?, \d+\.\d\d s\)$", line) for line in lines[:-1]]
        self.assertTrue(all(shown), out)
        self.assertEqual([match.group(1) for match in shown], files, "a line each, in the files' order")
        found = cases(xml)
        self.assertEqual(sorted(found), files)
        for name, case in found.items():
            self.assertTrue(case.is_passed, name)
            self.assertEqual(case.classname, os.path.dirname(name).replace("/", "."))
            self.assertEqual(case.name, os.path.basename(name)[:-5])


class Verdicts(unittest.TestCase):
    def test_each_verdict_has_its_line_its_status_and_its_junit_case(self):
        work = folder("verdicts")
        write(os.path.join(work, "holds.json"), scenario(UPPERCASE_HOLDS))
        write(os.path.join(work, "fails.json"), scenario(UPPERCASE_FAILS))
        write(os.path.join(work, "refused.json"), scenario([{"munu": "To Uppercase"}]))
        write(os.path.join(work, "cut.json"), scenario([{"menu": "To Uppercase"}, {"point": [0, 0]}]))
        write(os.path.join(work, "nothing.json"), scenario([{"menu": "To Uppercase"}]))
        xml = os.path.join(work, "verdicts.xml")
        status, out, err = host("test", work, "--junit", xml, "-j", "3")
        self.assertEqual(status, 2, out + err)
        self.assertEqual(err, "")
        name = lambda stem: work + "/" + stem + ".json"  # noqa: E731
        self.assertEqual(out.splitlines(), [
            "BAD  %s: /steps/1: a point, but the module asks for no input" % name("cut"),
            "FAIL %s: step 2: expectation /steps/1/expect/texts failed: t1 has \"ROOM 12B\", expected \"ROOM 12b\""
            % name("fails"),
            line_of(out, "PASS " + name("holds") + " (4 expectations, "),
            line_of(out, "PASS " + name("nothing") + " (2 expectations, ", "; it expects nothing)"),
            "BAD  %s: /steps/0/munu: unknown key \"munu\" (did you mean \"menu\"? known here: menu, select, selectWindow, expect, "
            "click, message, control, hover, point, lineEnd, cancel, picture, undo, redo)" % name("refused"),
            "warning: 1 scenario expects nothing (no expect step, no expectAtEnd)",
            "2 of the failed are bad input (exit status 2)",
            "2 passed, 3 failed",
        ])
        found = cases(xml)
        failure = found[name("fails")].result[0]
        self.assertIsInstance(failure, junitparser.Failure)
        self.assertEqual(failure.message, "step 2: expectation /steps/1/expect/texts failed: t1 has \"ROOM 12B\", "
                                          "expected \"ROOM 12b\"")
        self.assertEqual(failure.type, "expectation")
        for stem in ("refused", "cut"):
            error = found[name(stem)].result[0]
            self.assertIsInstance(error, junitparser.Error, stem)
            self.assertEqual(error.type, "bad input")
        self.assertIn("/steps/1: a point, but the module asks for no input", found[name("cut")].result[0].message)
        self.assertTrue(found[name("holds")].is_passed)
        suite = next(iter(junitparser.JUnitXml.fromfile(xml)))
        self.assertEqual((suite.tests, suite.failures, suite.errors), (5, 1, 2))

    def test_only_failures_fail_with_1(self):
        work = folder("failing")
        write(os.path.join(work, "holds.json"), scenario(UPPERCASE_HOLDS))
        write(os.path.join(work, "fails.json"), scenario(UPPERCASE_FAILS))
        status, out, _ = host("test", work)
        self.assertEqual(status, 1, out)
        self.assertEqual(out.splitlines()[-1], "1 passed, 1 failed")

    def test_out_keeps_each_runs_results(self):
        work = folder("kept")
        write(os.path.join(work, "holds.json"), scenario(UPPERCASE_HOLDS))
        out_folder = os.path.join(work, "results")
        status, out, _ = host("test", os.path.join(work, "holds.json"), "--out", out_folder)
        self.assertEqual(status, 0, out)
        kept = os.path.join(out_folder, re.sub(r"[^A-Za-z0-9._-]", "-", os.path.join(work, "holds")).lstrip(".-"))
        self.assertTrue(os.path.isfile(os.path.join(kept, "result.json")), os.listdir(out_folder))
        with open(kept + ".trace", encoding="utf-8") as trace:
            self.assertIn("ChangeLabelCase returning", trace.read())
        self.assertIn("results in " + out_folder, out)


class Accept(unittest.TestCase):
    """run --accept writes what the run observed into the scenario, which then
    replays green, and fails once the plan is changed."""

    SCENARIO = """{
  "description": "An architect makes a room's name capitals, then small letters again.",
  "plan": [
    {"id": "t1", "type": "text", "text": "Room 12b", "box": [0, 0, 80, 10]},
    {"id": "w1", "type": "wall", "box": [0, 20, 100, 25]}
  ],
  "selection": ["t1", "w1"],
  "steps": [
    {"menu": "To Uppercase"},
    {"expect": {}},
    {"menu": "To Lowercase"},
    {"expect": {"texts": {"t1": "not yet known"}, "calls": {"152": 99}}}
  ]
}
"""

    def test_accepted_replayed_green_then_failing_after_a_change_to_the_plan(self):
        work = folder("accept")
        path = os.path.join(work, "capitals.json")
        with open(path, "w", encoding="utf-8") as file:
            file.write(self.SCENARIO)
        out = os.path.join(work, "out")
        status, _, err = host("run", path, "--out", out)
        self.assertEqual(status, 1, "the expectations are stale: " + err)

        status, _, err = host("run", path, "--accept", "--out", out)
        self.assertEqual(status, 0, err)
        self.assertIn("accepted: %s now expects what this run observed (2 expects written)" % path, err)
        with open(path, encoding="utf-8") as file:
            accepted = file.read()
        # Everything before the steps, and the steps themselves, as written.
        head = self.SCENARIO[:self.SCENARIO.index('    {"expect": {}}')]
        self.assertTrue(accepted.startswith(head), accepted)
        self.assertIn('    {"menu": "To Lowercase"},\n', accepted)
        document = json.loads(accepted)
        first, second = document["steps"][1]["expect"], document["steps"][3]["expect"]
        self.assertEqual(first["texts"], {"t1": "ROOM 12B"})
        self.assertEqual(first["undo"], [{"title": "To Uppercase", "changes": ["t1"]}])
        self.assertEqual(first["trace"][-2:], ['API_TextID "Room 12b"', "...ChangeLabelCase returning"])
        self.assertEqual(second, {"texts": {"t1": "room 12b"}, "calls": {"152": 1}})

        status, _, err = host("run", path, "--out", out)
        self.assertEqual(status, 0, "replayed green: " + err)
        status, _, err = host("run", path, "--accept", "--out", out)
        self.assertIn("already expects what this run observed", err)
        with open(path, encoding="utf-8") as file:
            self.assertEqual(file.read(), accepted, "accepted twice, written once")

        with open(path, "w", encoding="utf-8") as file:
            file.write(accepted.replace('"text": "Room 12b"', '"text": "Room 13b"'))
        status, _, err = host("run", path, "--out", out)
        self.assertEqual(status, 1, err)
        self.assertIn('step 2: expectation /steps/1/expect/texts failed: t1 has "ROOM 13B", expected "ROOM 12B"', err)

    def test_a_run_cut_short_or_a_drawing_is_not_written_back(self):
        work = folder("accept-refused")
        path = write(os.path.join(work, "cut.json"), scenario([{"menu": "To Uppercase"}, {"point": [0, 0]}]))
        with open(path, encoding="utf-8") as file:
            before = file.read()
        status, _, err = host("run", path, "--accept", "--out", os.path.join(work, "out"))
        self.assertEqual(status, 2, err)
        self.assertIn("not accepted: the run did not reach the end of its steps", err)
        with open(path, encoding="utf-8") as file:
            self.assertEqual(file.read(), before)
        drawing = os.path.join(ARGS.source, "tests", "dxf", "texts", "r12-dos866.dxf")
        status, _, err = host("run", drawing, "--accept", "--out", os.path.join(work, "out2"))
        self.assertEqual(status, 2, err)
        self.assertIn("--accept writes a scenario file back, and this is a drawing", err)


def line_of(out, start, end=")"):
    """The line of out that starts with start and ends with end (its time varies)."""
    for line in out.splitlines():
        if line.startswith(start) and line.endswith(end):
            return line
    return "no line " + start + "..." + end


class CommandLines(unittest.TestCase):
    def test_each_command_line_gives_its_status_and_first_line(self):
        work = folder("command-lines")
        write(os.path.join(work, "holds.json"), scenario(UPPERCASE_HOLDS))
        write(os.path.join(work, "also.json"), scenario(UPPERCASE_HOLDS))
        os.makedirs(os.path.join(work, "below"))
        write(os.path.join(work, "below", "deep.json"), scenario(UPPERCASE_HOLDS))
        os.makedirs(os.path.join(work, "empty"))
        table = [
            # (arguments, exit status, first line: a regular expression)
            (["test", work, "-k", "also"], 0, r"PASS %s/also\.json \(" % re.escape(work)),
            (["test", work, "-k", "also", "-k", "holds"], 0, r"PASS %s/also\.json" % re.escape(work)),
            (["test", "-r", work, "-k", "deep"], 0, r"PASS %s/below/deep\.json" % re.escape(work)),
            (["test", work, "-k", "deep"], 2, r"zarik-host: test: no scenario file in .* has \"deep\" in its name$"),
            (["test", os.path.join(work, "empty")], 2,
             r"zarik-host: test: no scenario file \(\*\.json\) in .*empty \(-r searches their folders too\)$"),
            (["test", os.path.join(work, "missing")], 2, r"zarik-host: test: .*missing: no such file or folder$"),
            (["test", work, "-j", "0"], 2, r"zarik-host: test: --jobs: Value 0 not in range"),
            (["test", work, "--junit", os.path.join(work, "no folder", "x.xml")], 2,
             r"zarik-host: test: --junit: no folder .* to write x\.xml in"),
            (["test", work, "--timeout", "0"], 2, r"zarik-host: test: --timeout: Value 0"),
            (["test", work, "-k", ""], 2, r"zarik-host: test: -k: the value is empty"),
        ]
        for args, want_status, first in table:
            status, out, err = host(*args)
            shown = (out + err).splitlines()
            self.assertEqual(status, want_status, "%s: %s" % (args, out + err))
            self.assertTrue(shown and re.match(first, shown[0]), "%s: %r" % (args, shown[:1]))

    def test_jobs_change_nothing_but_the_time(self):
        work = folder("jobs")
        for i in range(6):
            write(os.path.join(work, "s%d.json" % i), scenario(UPPERCASE_HOLDS if i % 2 else UPPERCASE_FAILS))
        strip = lambda out: re.sub(r", \d+\.\d\d s\)", ")", out)  # noqa: E731
        one = host("test", work, "-j", "1")
        four = host("test", work, "-j", "4")
        self.assertEqual((one[0], strip(one[1])), (four[0], strip(four[1])))
        self.assertEqual(one[1].splitlines()[-1], "3 passed, 3 failed")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--emulator", default="", help="the command the host runs under, ;-separated")
    ARGS, rest = parser.parse_known_args()
    ARGS.emulator = [word for word in ARGS.emulator.split(";") if word]
    ARGS.work = os.path.abspath(ARGS.work)
    os.makedirs(ARGS.work, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
