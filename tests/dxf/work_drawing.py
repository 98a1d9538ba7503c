#!/usr/bin/python3
"""Works a drawing another writer made as a user would, whatever it holds.

Usage: work_drawing.py DRAWING.dxf OUT [EMULATOR...] HOST

- zarik-host run DRAWING.dxf (no steps): it loads, and plan-after.dxf is the
  drawing byte for byte;
- a scenario made from what it loaded: every editable text and label made
  capitals, then every editable element that has a type aligned onto a
  vertical line left of them all; it passes, and check_plan_after.py reads
  its plan-after.dxf back with ezdxf.
"""

import json
import os
import subprocess
import sys


def run(command):
    done = subprocess.run(command, capture_output=True, text=True, errors="replace")
    if done.returncode != 0:
        print(done.stderr[-3000:])
        print("%s exited %d" % (" ".join(command), done.returncode))
        sys.exit(1)
    return done


def main():
    drawing, out = sys.argv[1], sys.argv[2]
    host = [part for part in sys.argv[3:] if part]
    loaded = os.path.join(out, "loaded")
    print(run(host + ["run", drawing, "--out", loaded]).stderr.splitlines()[0])
    if open(drawing, "rb").read() != open(os.path.join(loaded, "plan-after.dxf"), "rb").read():
        print("plan-after.dxf of a run with no steps is not the drawing byte for byte")
        return 1
    elements = json.load(open(os.path.join(loaded, "result.json"), encoding="utf-8",
                              errors="surrogateescape"))["planAfter"]["elements"]
    steps = []
    texts = [e["id"] for e in elements if e.get("editable", True) and e["type"] in ("text", "label")]
    if texts:
        steps += [{"select": texts}, {"menu": "To Uppercase"}]
    movable = [e for e in elements if e.get("editable", True) and e["type"] != "type 0"]
    if movable:
        x = min(e["box"][0] for e in movable) - 100
        steps += [{"select": [e["id"] for e in movable]}, {"menu": "Align..."},
                  {"click": {"dialog": "Align", "direction": "vertical"}}, {"point": [x, 0]}, {"lineEnd": [x, 1000]}]
    if not steps:
        print("nothing to work in %s" % drawing)
        return 1
    scenario = os.path.join(out, "worked.json")
    os.makedirs(out, exist_ok=True)
    with open(scenario, "w", encoding="utf-8") as f:
        json.dump({"description": "Every text and label of %s made capitals, every element aligned." % drawing,
                   "plan": {"dxf": os.path.abspath(drawing)}, "steps": steps}, f)
    worked = os.path.join(out, "worked")
    run(host + ["run", scenario, "--out", worked])
    check = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_plan_after.py")
    done = subprocess.run([sys.executable, "-B", check, drawing, worked])
    return done.returncode


if __name__ == "__main__":
    sys.exit(main())
