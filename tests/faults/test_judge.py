#!/usr/bin/env python3
"""Checks of the fault matrix's own parts: the judge must fail every kind of
damage a run can show (a crash, a leak, a change left open, a problem the
fault does not explain, a wrong plan, a trace cut short), and the align model
must give the worked examples of the align geometry."""

import copy
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matrix  # noqa: E402
import run_matrix  # noqa: E402

BANNER = "zarik accessories Add-On, built on Feb 10 2003, at 15:41:27\n"


def command_named(name):
    return next(command for command in matrix.COMMANDS if command.name == name)


def clean_run(case):
    """The result and trace of a run that went as the case's model says."""
    outcome = case.outcome
    elements = []
    for element in case.command.plan:
        after = {"id": element["id"], "box": outcome.boxes[element["id"]]}
        if element["id"] in outcome.texts:
            after["text"] = outcome.texts[element["id"]]
        elements.append(after)
    result = {"leaks": [], "problems": [], "opened": [], "lifecycle": dict(outcome.lifecycle),
              "planAfter": {"elements": elements},
              "callLog": [{"entry": 55, "result": "NoError"}, {"entry": 56, "result": "NoError"}]}
    trace = BANNER + "".join(outcome.trace_holds) + (outcome.closing or "")
    if case.command.palette_stays_open:
        trace += BANNER + matrix.PALETTE_TEARDOWN
    return result, trace


class Judge(unittest.TestCase):
    def test_a_clean_run_passes(self):
        for name in ("upper", "align-vertical", "palette-close-box", "lifecycle"):
            case = matrix.Case(command_named(name), None)
            result, trace = clean_run(case)
            self.assertEqual(run_matrix.judge(case, 0, result, trace), [], name)

    def test_damage_fails(self):
        upper = matrix.Case(command_named("upper"), None)
        align = matrix.Case(command_named("align-vertical"), None)

        def leak(result, trace):
            result["leaks"].append({"serial": 7, "size": 16, "tag": ""})
            return result, trace

        def left_open(result, trace):
            result["callLog"] = [{"entry": 55, "result": "NoError"}]
            return result, trace

        def reopened(result, trace):
            result["callLog"] = [{"entry": 55, "result": "NoError"}, {"entry": 55, "result": "NoError"},
                                 {"entry": 56, "result": "NoError"}]
            return result, trace

        def double_free(result, trace):
            result["problems"].append({"step": 1, "text": "GSRoot: FreeHandle: handle 0x1 was already released"})
            return result, trace

        def text_unchanged(result, trace):
            result["planAfter"]["elements"][0]["text"] = "Room 12b, Level 2"
            return result, trace

        def box_undefined(result, trace):
            result["planAfter"]["elements"][0]["box"] = [None, 20.0, None, 26.0]
            return result, trace

        def trace_cut(result, trace):
            return result, trace.replace("...ChangeLabelCase returning\n", "")

        def palette_trace_cut(result, trace):
            return result, trace.replace(matrix.PALETTE_CLOSING, "")

        rows = [  # case, what is done to a clean run, exit status, a part of the judge's complaint
            (upper, None, -11, "killed by signal 11"),
            (upper, None, None, "timed out"),
            (upper, None, 2, "exit status 2"),
            (upper, None, 0xC0000005, "exit status"),
            (upper, leak, 1, "leaked handle #7"),
            (upper, left_open, 1, "opened and never closed"),
            (upper, reopened, 1, "opened and never closed"),
            (upper, double_free, 1, "GSRoot: FreeHandle"),
            (upper, text_unchanged, 0, "t1: text"),
            (align, box_undefined, 0, "a1: box"),
            (upper, trace_cut, 0, "the command's trace ends with"),
            (align, palette_trace_cut, 0, "the command's trace ends with"),
        ]
        for case, damage, status, complaint in rows:
            result, trace = clean_run(case)
            if damage:
                result, trace = damage(copy.deepcopy(result), trace)
            wrong = run_matrix.judge(case, status, result, trace)
            self.assertTrue(any(complaint in line for line in wrong), "%s: %s" % (complaint, wrong))

    def test_problems_are_allowed_only_as_the_faults_own_consequences(self):
        problem = {"step": 1, "text": "element t1 changed outside a named change"}
        for fault, allowed in (({"entry": 55, "answer": "APIERR_GENERAL"}, True),
                               ({"entry": 56, "answer": "APIERR_GENERAL"}, False),
                               (None, False)):
            case = matrix.Case(command_named("upper"), fault)
            result, trace = clean_run(case)
            result["problems"].append(problem)
            self.assertEqual(run_matrix.judge(case, 1, result, trace) == [], allowed, fault)


class AlignModel(unittest.TestCase):
    def test_worked_examples(self):
        line = ((1.0, 3.0), (4.0, 9.0))
        box = [10.0, 20.0, 14.0, 26.0]
        for direction, anchor, expected in ((1, 4, (1.0, 0.0)), (2, 6, (0.0, 6.0)), (3, 5, (-0.8, 0.4))):
            dx, dy = matrix.displacement(direction, anchor, line[0], line[1], box)
            self.assertAlmostEqual(dx, expected[0], places=12)
            self.assertAlmostEqual(dy, expected[1], places=12)
        dx, dy = matrix.displacement(3, 1, (0.0, 0.0), (2.0, 2.0), [2.0, 3.0, 4.0, 5.0])
        self.assertAlmostEqual(dx, 1.5, places=12)
        self.assertAlmostEqual(dy, -1.5, places=12)

    def test_a_failed_point_input_aligns_on_a_line_from_the_origin(self):
        case = matrix.Case(command_named("align-vertical"), {"entry": 72, "answer": "APIERR_GENERAL", "call": 1})
        self.assertEqual([step for step in case.outcome.steps if "point" in step or "lineEnd" in step],
                         [{"lineEnd": [4.0, 9.0]}])
        dx, _ = matrix.displacement(1, 4, (0.0, 0.0), (4.0, 9.0), [10.0, 20.0, 14.0, 26.0])
        self.assertAlmostEqual(case.outcome.boxes["a1"][0], 10.0 + dx, places=12)


if __name__ == "__main__":
    unittest.main()
