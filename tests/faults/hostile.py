#!/usr/bin/env python3
"""Hostile scenario files too large to keep in the tree, made at build time,
and the check of one run of each.

Usage: hostile.py names
       hostile.py limited
       hostile.py make DIR
       hostile.py run NAME --dir DIR --host ZARIK_HOST [--emulator 'CMD;ARG;...']

Each case is either refused (exit status 2, one line on stderr holding the
expected message, nothing on stdout, no out folder, no trace file), or runs
out of memory (the same, with exit status 4), or runs to a sound end (exit
status 0: the expectations the file holds were met). Either way the run stays
within the case's time and memory and writes nothing but its out folder and
its trace file: it runs in a folder of its own, which must hold nothing else
afterwards.

A case that runs out of memory does so within an address space of a few
hundred megabytes (RLIMIT_AS, as `ulimit -v` sets it), or in a file larger
than any 32-bit process can hold, made sparse so that it costs no disk.
`limited` names the cases with such a limit: they run on Linux only, outside
the sanitizers (whose shadow memory needs more than the limit, as Wine's
reservations do).
"""

import argparse
import json
import os
import resource
import shutil
import subprocess
import sys
import time

MEGABYTE = 1 << 20


def deep_nesting():
    depth = 1000000
    return '{"plan": [], "steps": [], "description": ' + "[" * depth + "]" * depth + "}\n"


def million_elements():
    """Every kind of element, a million of them, all selected, upper-cased in one run."""
    kinds = ["text", "label", "wall", "column"]
    plan = []
    for i in range(1000000):
        element = {"id": "e%d" % i, "type": kinds[i % 4]}
        if element["type"] in ("text", "label"):
            element["text"] = "room %d" % i
        plan.append(element)
    return json.dumps({
        "description": "A million elements, all selected, upper-cased in one command.",
        "plan": plan, "selection": [element["id"] for element in plan],
        "steps": [{"menu": "To Uppercase"}],
        "expectAtEnd": {"texts": {"e0": "ROOM 0", "e1": "ROOM 1", "e999996": "ROOM 999996",
                                  "e999997": "ROOM 999997"},
                        "undo": [{"title": "To Uppercase"}], "leaks": 0}})


def long_texts():
    """A text and a label of 1 MB each, and an element whose id is 1 MB long."""
    text = ("Level 2, room 12b; " * 60000)[:MEGABYTE]
    long_id = "x" * MEGABYTE
    return json.dumps({
        "description": "Texts and an id of a megabyte each.",
        "plan": [{"id": "t1", "type": "text", "text": text},
                 {"id": "l1", "type": "label", "text": text},
                 {"id": long_id, "type": "text", "text": "short"}],
        "selection": ["t1", "l1", long_id],
        "steps": [{"menu": "To Uppercase"},
                  {"expect": {"texts": {"t1": text.upper(), "l1": text.upper(), long_id: "SHORT"}}},
                  {"menu": "To Lowercase"}],
        "expectAtEnd": {"texts": {"t1": text.lower(), "l1": text.lower()}, "leaks": 0}})


class Sparse:
    """A file of so many bytes, all of them zero and none of them on disk."""

    def __init__(self, size):
        self.size = size


def sparse_scenario(size):
    return lambda: Sparse(size)


def sparse_drawing(size, drawing):
    return lambda: (json.dumps({"plan": {"dxf": drawing}, "steps": []}), {drawing: Sparse(size)})


def drawing_of_texts(count, drawing):
    """A drawing of count TEXT entities, as the shortest DXF that every CAD
    program reads (no header, no tables), and the scenario of its plan."""

    def make():
        parts = ["0\nSECTION\n2\nENTITIES\n"]
        for i in range(count):
            parts.append("0\nTEXT\n5\n%X\n8\n0\n10\n%d\n20\n0\n40\n1\n1\nroom %d\n" % (0x100 + i, i, i))
        parts.append("0\nENDSEC\n0\nEOF\n")
        scenario = json.dumps({"description": "A drawing of %d texts." % count,
                               "plan": {"dxf": drawing}, "steps": []})
        return scenario, {drawing: "".join(parts)}

    return make


class Hostile:
    def __init__(self, name, make, seconds, megabytes, refused=None, out_of_memory=None, address_space=None,
                 command="run"):
        self.name = name
        self.command = command  # run, or serve (on a free port, ending before it serves)
        self.make = make
        self.seconds = seconds
        self.megabytes = megabytes
        self.refused = refused  # the message part, or None when it must run to its end
        self.out_of_memory = out_of_memory  # the message part when memory must run out
        self.address_space = address_space  # the run's address space in MB, or None: no limit


CASES = [
    Hostile("deep-nesting", deep_nesting, 30, 100, refused="nested more than 64 levels deep"),
    Hostile("million-elements", million_elements, 300, 1600),
    Hostile("long-texts", long_texts, 60, 400),
    # A million texts need more than 128 MB however they are held: the
    # drawing named, what was being done, exit status 4; serve the same,
    # before it serves.
    Hostile("drawing-out-of-memory", drawing_of_texts(1000000, "drawing-out-of-memory.dxf"), 60, 200,
            address_space=128, out_of_memory="drawing-out-of-memory.dxf: out of memory while reading the drawing"),
    Hostile("serve-out-of-memory", lambda: json.dumps({"plan": {"dxf": "drawing-out-of-memory.dxf"}, "steps": []}),
            60, 200, address_space=128, command="serve",
            out_of_memory="drawing-out-of-memory.dxf: out of memory while reading the drawing"),
    Hostile("scenario-out-of-memory", sparse_scenario(512 * MEGABYTE), 30, 200, address_space=128,
            out_of_memory="scenario-out-of-memory.json: out of memory while reading the scenario"),
    # More bytes than a text of a 32-bit process can have: out of memory on
    # every target, at once.
    Hostile("scenario-beyond-memory", sparse_scenario(1536 * MEGABYTE), 30, 100,
            out_of_memory="scenario-beyond-memory.json: out of memory while reading the scenario (1610612736 bytes)"),
    Hostile("drawing-beyond-memory", sparse_drawing(1536 * MEGABYTE, "drawing-beyond-memory.dxf"), 30, 100,
            out_of_memory="drawing-beyond-memory.dxf: out of memory while reading the drawing (1610612736 bytes)"),
]


def write(path, content):
    with open(path + ".tmp", "w") as file:
        if isinstance(content, Sparse):
            file.truncate(content.size)
        else:
            file.write(content)
    os.replace(path + ".tmp", path)


def make(folder):
    os.makedirs(folder, exist_ok=True)
    for case in CASES:
        made = case.make()
        scenario, others = made if isinstance(made, tuple) else (made, {})
        for name, content in others.items():
            write(os.path.join(folder, name), content)
        write(os.path.join(folder, case.name + ".json"), scenario)


def run(case, folder, host, emulator):
    scenario = os.path.join(folder, case.name + ".json")
    work = os.path.join(folder, "run-" + case.name)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    out, trace = os.path.join(work, "out"), os.path.join(work, "trace.txt")
    if case.command == "serve":
        command = emulator + [host, "serve", scenario, "--port", "0"]
    else:
        command = emulator + [host, "run", scenario, "--out", out, "--trace", trace]
    limit = None
    if case.address_space is not None:
        size = case.address_space * MEGABYTE
        limit = lambda: resource.setrlimit(resource.RLIMIT_AS, (size, size))  # noqa: E731
    started = time.monotonic()
    try:
        process = subprocess.run(command, cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=case.seconds, preexec_fn=limit)
    except subprocess.TimeoutExpired:
        return ["took more than %d s" % case.seconds]
    seconds = time.monotonic() - started
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024  # KB on Linux
    stderr = process.stderr.decode("utf-8", "replace")
    wrong = []
    if peak > case.megabytes:
        wrong.append("used %d MB, more than %d MB" % (peak, case.megabytes))
    left = sorted(os.listdir(work))
    if case.refused is not None or case.out_of_memory is not None:
        status, message = (2, case.refused) if case.refused is not None else (4, case.out_of_memory)
        if process.returncode != status:
            wrong.append("exit status %d, expected %d" % (process.returncode, status))
        if not stderr.startswith("zarik-host: ") and case.out_of_memory is not None:
            wrong.append("stderr does not start with 'zarik-host: ': %s" % stderr[:2000])
        if message not in stderr or stderr.count("\n") != 1:
            wrong.append("stderr is not the one message %r: %s" % (message, stderr[:2000]))
        if process.stdout:
            wrong.append("something was printed on stdout")
        if left:
            wrong.append("wrote %s" % left)
    else:
        if process.returncode != 0:
            wrong.append("exit status %d, expected 0: %s" % (process.returncode, stderr[-2000:]))
        if any(name not in ("out", "trace.txt") for name in left):
            wrong.append("wrote more than its out folder and trace: %s" % left)
    print("%s: exit status %d, %.1f s, %d MB" % (case.name, process.returncode, seconds, peak))
    if not wrong:
        shutil.rmtree(work, ignore_errors=True)
    return wrong


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("action", choices=["names", "limited", "make", "run"])
    parser.add_argument("name", nargs="?")
    parser.add_argument("--dir", required=False)
    parser.add_argument("--host")
    parser.add_argument("--emulator", default="", help="the command the host runs under, its words split by ';'")
    args = parser.parse_args()
    if args.action == "names":
        print(";".join(case.name for case in CASES))
        return 0
    if args.action == "limited":
        print(";".join(case.name for case in CASES if case.address_space is not None))
        return 0
    if args.action == "make":
        make(args.name or args.dir)
        return 0
    case = next(case for case in CASES if case.name == args.name)
    wrong = run(case, os.path.abspath(args.dir), args.host, [word for word in args.emulator.split(";") if word])
    for line in wrong:
        print("FAILED %s: %s" % (case.name, line))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
