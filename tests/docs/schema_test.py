#!/usr/bin/env python3
"""docs/scenario.schema.json, the JSON Schema of scenario files for editors:
a schema of its draft (2020-12), every scenario file of the repository valid
by it, the step kinds and checks it names those the host has (zarik-host run
--list), and the bad input that is wrong in its form alone refused by it too.

    schema_test.py --host ZARIK_HOST --source SOURCE_FOLDER
"""

import argparse
import glob
import json
import os
import re
import subprocess
import sys
import unittest

import jsonschema

ARGS = None

# Refused by the host for their form alone, so by the schema too (the rest of
# tests/scenarios/bad/ is wrong in what the form cannot say: an element id
# not in the plan, a step in the wrong moment, a module, a drawing).
FORM_REFUSALS = [
    "unknown-step-key.json", "click-unknown-direction.json", "picture-path.json", "picture-absolute.json",
    "allocate-unknown.json", "undo-zero.json", "undo-fraction.json", "redo-boolean.json",
    "redo-huge.json",
]


def schema():
    with open(os.path.join(ARGS.source, "docs", "scenario.schema.json"), encoding="utf-8") as file:
        return json.load(file)


def scenario_files():
    """Every scenario file of the repository: the JSON files under tests/ and
    examples/ but the bad input, and the sample plan of zarik-host serve."""
    files = sorted(glob.glob(os.path.join(ARGS.source, "tests", "**", "*.json"), recursive=True) +
                   glob.glob(os.path.join(ARGS.source, "examples", "*.json")))
    bad = os.path.join(ARGS.source, "tests", "scenarios", "bad") + os.sep
    files = [path for path in files if not path.startswith(bad)]
    files.append(os.path.join(ARGS.source, "platform", "host", "serve", "sample-plan.json"))
    return files


def listed(kind):
    out = subprocess.run([ARGS.host, "run", "--list", kind], check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, timeout=60).stdout.decode("utf-8")
    return [re.split(r"\s{2,}", line.strip()) for line in out.splitlines() if line.strip()]


class Schema(unittest.TestCase):
    def test_is_a_schema_of_its_draft(self):
        jsonschema.Draft202012Validator.check_schema(schema())

    def test_every_scenario_of_the_repository_is_valid(self):
        validator = jsonschema.Draft202012Validator(schema())
        files = scenario_files()
        self.assertGreater(len(files), 20)
        for path in files:
            with open(path, encoding="utf-8") as file:
                document = json.load(file)
            errors = sorted(validator.iter_errors(document), key=lambda error: list(error.absolute_path))
            self.assertEqual([], ["/" + "/".join(map(str, error.absolute_path)) + ": " + error.message[:200]
                                  for error in errors], os.path.relpath(path, ARGS.source))

    def test_names_the_step_kinds_and_checks_the_host_has(self):
        definitions = schema()["$defs"]
        steps = sorted(definitions["step"]["properties"])
        self.assertEqual(sorted(row[0] for row in listed("steps")), steps)
        checks = listed("checks")
        expect = sorted(definitions["expect"]["properties"])
        at_end = sorted(definitions["expectAtEnd"]["properties"])
        self.assertEqual(sorted(row[0] for row in checks if row[1] != "expectAtEnd only"), expect)
        self.assertEqual(sorted(row[0] for row in checks if row[1] != "expect only"), at_end)

    def test_refuses_the_bad_input_that_is_wrong_in_its_form(self):
        validator = jsonschema.Draft202012Validator(schema())
        for name in FORM_REFUSALS:
            with open(os.path.join(ARGS.source, "tests", "scenarios", "bad", name), encoding="utf-8") as file:
                document = json.load(file)
            self.assertFalse(validator.is_valid(document), name)

    def test_a_scenario_may_name_its_schema_for_an_editor(self):
        validator = jsonschema.Draft202012Validator(schema())
        scenario = {"$schema": "../docs/scenario.schema.json", "plan": [], "steps": []}
        self.assertTrue(validator.is_valid(scenario))
        folder = os.path.join(ARGS.work, "named-schema")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, "named-schema.json")
        with open(path, "w", encoding="utf-8") as file:
            json.dump(scenario, file)
        run = subprocess.run(ARGS.emulator + [ARGS.host, "run", path, "--out", os.path.join(folder, "out")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr.decode("utf-8", "replace"))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--emulator", default="", help="the command the host runs under, ;-separated")
    ARGS, rest = parser.parse_known_args()
    ARGS.emulator = [word for word in ARGS.emulator.split(";") if word]
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
