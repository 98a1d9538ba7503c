"""Paths and arguments are UTF-8 on both targets: zarik-host finds and
writes every file in folders whose names are not ASCII, as an architect's
folders are named (`Grundriß façade/plan é.json`).

    utf8_paths_test.py --host HOST [--emulator 'CMD;ARG;...'] --out OUT
                       --program FILE... [--drawing DRAWING]

In OUT/Grundriß façade/, emptied first:
  - a scenario run by a relative name from that folder, with the module
    copied there under a name of its own (--module), the trace to a file
    (--trace), the results to the default out folder named after the
    scenario, a dialog's picture among them;
  - the same by its whole path, the trace written line by line
    (--trace-lines), the results to --out; compare-traces of both traces;
  - the program itself (--program: the host and the libraries beside it)
    copied to a folder of such a name, loading its default module from
    beside itself;
  - with --drawing: a scenario naming a drawing, the drawing given as the
    scenario, each writing plan-after.dxf; and the bench's files (--keep,
    --json), which hold drawings too.
Each run must exit 0 and write what it names, and nothing of the host may
land outside the folder.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys

FOLDER = "Grundriß façade"


class Failure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, words, cwd, expect=0):
    command = args.emulator + [args.host] + words
    try:
        done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    except subprocess.TimeoutExpired:
        raise Failure(f"{words[0]} took more than 300 s: {words}")
    check(done.returncode == expect,
          f"{' '.join(words)} exited {done.returncode}, expected {expect}:\n"
          f"{done.stderr.decode('utf-8', 'replace')[-3000:]}")
    return done


def files(folder):
    return sorted(os.listdir(folder))


def has(folder, *names):
    check(os.path.isdir(folder), f"no folder {folder}")
    present = files(folder)
    for name in names:
        check(name in present, f"{name} is not in {folder}: {present}")
        check(os.path.getsize(os.path.join(folder, name)) > 0, f"{folder}/{name} is empty")


SCENARIO = {
    "description": "Texts upper-cased and the Align palette's picture, in a folder whose name is not ASCII.",
    "plan": [{"id": "t1", "type": "text", "text": "Küche"}, {"id": "t2", "type": "text", "text": "room 12b"}],
    "selection": ["t1", "t2"],
    "steps": [{"menu": "To Uppercase"}, {"menu": "Align..."}, {"picture": "palette"}],
    "expectAtEnd": {"texts": {"t1": "KüCHE", "t2": "ROOM 12B"}, "leaks": 0},
}


def scenarios(args, folder):
    module = os.path.join(folder, "módulo ü.apx")
    shutil.copyfile(args.program[-1], module)
    with open(os.path.join(folder, "plan é.json"), "w", encoding="utf-8") as file:
        json.dump(SCENARIO, file, ensure_ascii=False)

    # By relative names from the folder: the default out folder is named
    # after the scenario.
    run(args, ["run", "plan é.json", "--module", "módulo ü.apx", "--trace", "spur ñ.txt"], cwd=folder)
    has(os.path.join(folder, "plan é"), "result.json", "plan-before.svg", "plan-after.svg",
        "step-3-palette-align.png")
    has(folder, "spur ñ.txt")

    # By whole paths, the trace line by line.
    out = os.path.join(folder, "aus ü")
    run(args, ["run", os.path.join(folder, "plan é.json"), "--module", module, "--out", out,
               "--trace-lines", "--trace", os.path.join(folder, "zeilen ñ.txt")], cwd=args.out)
    has(out, "result.json", "plan-before.svg", "plan-after.svg", "step-3-palette-align.png")
    with open(os.path.join(out, "result.json"), encoding="utf-8") as file:
        result = json.load(file)
    check(any(element.get("text") == "KüCHE" for element in result["planAfter"]["elements"]),
          "result.json does not hold the text KüCHE after the run")
    run(args, ["compare-traces", os.path.join(folder, "spur ñ.txt"), os.path.join(folder, "zeilen ñ.txt")],
        cwd=folder)
    print("scenario, module, trace, results and picture: found and written")


def program(args, folder):
    # The program in a folder of such a name finds its default module beside
    # itself.
    place = os.path.join(folder, "Programm ß")
    os.makedirs(place)
    for name in args.program:
        shutil.copy2(name, place)
    host = os.path.join(place, os.path.basename(args.host))
    out = os.path.join(folder, "aus programm")
    done = subprocess.run(args.emulator + [host, "run", os.path.join(folder, "plan é.json"), "--out", out],
                          cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    summary = done.stderr.decode("utf-8", "replace")
    check(done.returncode == 0, f"the copied program exited {done.returncode}:\n{summary[-3000:]}")
    check("Programm ß" in summary, f"the copied program loaded another module than its own:\n{summary[:1000]}")
    has(out, "result.json")
    print("the program in such a folder: its default module found beside it")


def drawings(args, folder):
    drawing = os.path.join(folder, "zeichnung é.dxf")
    shutil.copyfile(args.drawing, drawing)
    with open(os.path.join(folder, "mit zeichnung ß.json"), "w", encoding="utf-8") as file:
        json.dump({"description": "A drawing beside its scenario, in a folder whose name is not ASCII.",
                   "plan": {"dxf": "zeichnung é.dxf"},
                   "steps": [{"select": {"type": "text"}}, {"menu": "To Uppercase"}],
                   "expectAtEnd": {"leaks": 0}}, file, ensure_ascii=False)
    out = os.path.join(folder, "aus zeichnung")
    run(args, ["run", os.path.join(folder, "mit zeichnung ß.json"), "--out", out], cwd=args.out)
    has(out, "result.json", "plan-after.dxf")
    out = os.path.join(folder, "aus dxf")
    run(args, ["run", drawing, "--out", out], cwd=args.out)
    has(out, "result.json", "plan-after.dxf")
    with open(drawing, "rb") as before, open(os.path.join(out, "plan-after.dxf"), "rb") as after:
        check(before.read() == after.read(), "a run of no steps changed the drawing's bytes")

    # The bench's scenario files, drawings and results, and its figures.
    keep = os.path.join(folder, "bänch")
    run(args, ["bench", "--sizes", "2,4", "--drawing-sizes", "2,4", "--warmups", "0", "--repetitions", "1",
               "--keep", keep,
               "--json", os.path.join(folder, "bänch ü.json")], cwd=args.out)
    has(keep, "drawing-2.dxf", "drawing-2.json", "floor-2.json")
    has(folder, "bänch ü.json")
    print("drawings and the bench's files: read and written")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--host", required=True)
    parser.add_argument("--emulator", default="", help="the command the host runs under, its words split by ';'")
    parser.add_argument("--out", required=True)
    parser.add_argument("--program", nargs="+", required=True,
                        help="the host's files to copy: the host, its libraries, the module last")
    parser.add_argument("--drawing", help="a DXF drawing to copy into the folder")
    args = parser.parse_args()
    args.emulator = [word for word in args.emulator.split(";") if word]
    args.out = os.path.abspath(args.out)
    shutil.rmtree(args.out, ignore_errors=True)
    folder = os.path.join(args.out, FOLDER)
    os.makedirs(folder)
    try:
        scenarios(args, folder)
        program(args, folder)
        if args.drawing:
            drawings(args, folder)
        check(files(args.out) == [FOLDER], f"the host wrote outside {folder}: {files(args.out)}")
    except Failure as failure:
        sys.stderr.write(f"FAILED: {failure}\n")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
