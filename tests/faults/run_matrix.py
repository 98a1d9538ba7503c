#!/usr/bin/env python3
"""Runs the fault matrix (matrix.py): writes one scenario per case, runs
zarik-host on each in a process of its own, several at a time, and judges
each run from its exit status, its trace and its result.json.

Usage: run_matrix.py --host ZARIK_HOST --work DIR [--emulator 'CMD;ARG;...']
                     [--run-args 'ARG;...'] [--jobs N] [--only REGEX] [--timeout SECONDS]

A run passes when the host neither crashed nor timed out nor refused the
scenario; every handle was released (no leaks); every named change the
module opened it also closed; the host saw no problem beyond those that
follow from its own injected failure; the plan is as the command's model
says; and the trace ends with the command's closing line. Prints one line
per failed case and then "fault matrix: N runs, M passed", which it also
writes to DIR/summary.txt; exits 1 when a case failed.
"""

import argparse
import concurrent.futures
import json
import math
import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matrix  # noqa: E402

BANNER = re.compile(r"zarik accessories Add-On, built on [A-Z][a-z]{2} [ 0-9]\d \d{4}, at \d\d:\d\d:\d\d\n")

# Problems that only a fault of the module can cause, whatever the host answered.
NEVER_ALLOWED = ("GSRoot:", "DG:")


def command_trace(case, trace):
    """The trace up to the end of the command: with a palette left open, up to
    the separator pick that follows the command's steps."""
    if not case.command.palette_stays_open:
        return trace
    banners = list(BANNER.finditer(trace))
    return trace[:banners[-1].start()] if banners else None


def changes_left_open(result):
    """Named changes the module opened (entry 55 answered NoError) and never
    closed with entry 56 before opening the next or before the end."""
    left, open_now = 0, False
    for call in result.get("callLog", []):
        if call["entry"] == 55:
            left += 1 if open_now else 0
            open_now = call["result"] == "NoError"
        elif call["entry"] == 56:
            open_now = False
    return left + (1 if open_now else 0)


def box_matches(actual, expected):
    return (actual is not None and len(actual) == 4 and
            all(a is not None and math.isfinite(a) and abs(a - e) <= 1e-9 for a, e in zip(actual, expected)))


def judge(case, status, result, trace):
    """What is wrong with one run (an empty list when nothing is)."""
    if status is None:
        return ["timed out"]
    if status < 0:
        return ["killed by signal %d" % -status]
    if status not in (0, 1):
        return ["exit status %d" % status]
    if result is None:
        return ["no result.json"]
    wrong = []
    for leak in result.get("leaks", []):
        wrong.append("leaked handle #%s (%s bytes): %s" % (leak["serial"], leak["size"], leak["tag"] or "the module's"))
    left = changes_left_open(result)
    if left and case.fault != {"entry": 56, "null": True}:  # without entry 56 nothing can close it
        wrong.append("%d named change(s) opened and never closed" % left)
    allowed = case.allowed_problems()
    for problem in result.get("problems", []):
        text = problem["text"]
        if text.startswith(NEVER_ALLOWED) or not any(part in text for part in allowed):
            wrong.append("problem: " + text)

    outcome = case.outcome
    after = {element["id"]: element for element in result["planAfter"]["elements"]}
    for element_id, text in outcome.texts.items():
        if after[element_id].get("text") != text:
            wrong.append("%s: text %r, expected %r" % (element_id, after[element_id].get("text"), text))
    for element_id, box in outcome.boxes.items():
        if not box_matches(after[element_id]["box"], box):
            wrong.append("%s: box %s, expected %s" % (element_id, after[element_id]["box"], box))
    for name, value in outcome.lifecycle.items():
        if result["lifecycle"].get(name) != value:
            wrong.append("lifecycle %s: %r, expected %r" % (name, result["lifecycle"].get(name), value))
    if outcome.opened is not None and len(result.get("opened", [])) != outcome.opened:
        wrong.append("%d addresses opened, expected %d" % (len(result.get("opened", [])), outcome.opened))

    if trace is None:
        wrong.append("no trace file")
        return wrong
    for line in outcome.trace_holds:
        if line not in trace:
            wrong.append("the trace lacks %r" % line)
    ended = command_trace(case, trace)
    if ended is None:
        wrong.append("the trace has no banner after the command")
    elif outcome.closing and not ended.endswith(outcome.closing):
        wrong.append("the command's trace ends with %r, expected %r" % (ended[-120:], outcome.closing))
    return wrong


def run_case(case, args, emulator):
    scenario = os.path.join(args.work, "cases", case.name + ".json")
    out = os.path.join(args.work, "out", case.name)
    trace_file = out + ".trace"
    with open(scenario, "w") as file:
        json.dump(case.scenario(), file, indent=1)
    command = emulator + [args.host, "run", scenario, "--out", out, "--trace", trace_file] + args.run_args
    try:
        process = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=args.timeout)
        status, summary = process.returncode, process.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        status, summary = None, ""
    result = trace = None
    try:
        with open(os.path.join(out, "result.json"), encoding="utf-8") as file:
            result = json.load(file)
        with open(trace_file, "rb") as file:
            trace = file.read().decode("latin-1")
    except (OSError, ValueError):
        pass
    wrong = judge(case, status, result, trace)
    if wrong and (status not in (0, 1) or result is None):
        wrong.append("stderr: " + summary.strip()[-2000:])
    return case, wrong, command


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--emulator", default="", help="the command the host runs under, its words split by ';'")
    parser.add_argument("--run-args", default="", help="more arguments of each run (--calls), split by ';'")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--only", default="", help="run only the cases whose name matches this")
    parser.add_argument("--timeout", type=float, default=60)
    args = parser.parse_args()
    emulator = [word for word in args.emulator.split(";") if word]
    args.run_args = [word for word in args.run_args.split(";") if word]
    args.work = os.path.abspath(args.work)
    for folder in ("cases", "out"):
        os.makedirs(os.path.join(args.work, folder), exist_ok=True)

    cases = [case for case in matrix.all_cases() if re.search(args.only, case.name)]
    names = [case.name for case in cases]
    assert len(set(names)) == len(names), "two cases of one name"
    started = time.monotonic()
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for case, wrong, command in pool.map(lambda case: run_case(case, args, emulator), cases):
            if wrong:
                failed.append(case.name)
                print("FAILED %s: %s" % (case.name, "; ".join(wrong)))
                print("  rerun: %s" % " ".join('"%s"' % word if " " in word else word for word in command))
    seconds = time.monotonic() - started
    per_command = {}
    for case in cases:
        per_command[case.command.name] = per_command.get(case.command.name, 0) + 1
    print("cases per command: " + ", ".join("%s %d" % item for item in per_command.items()))
    line = "fault matrix: %d runs, %d passed (%.1f s, %d at a time)" % (
        len(cases), len(cases) - len(failed), seconds, args.jobs)
    print(line)
    # For the test script's summary, which shows no output of a passing test.
    with open(os.path.join(args.work, "summary.txt"), "w") as file:
        file.write(line + "\n")
    return 1 if failed or not cases else 0


if __name__ == "__main__":
    sys.exit(main())
