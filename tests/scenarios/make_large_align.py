#!/usr/bin/env python3
"""Writes the scenario of a large plan aligned in one command.

Usage: make_large_align.py COUNT OUTPUT.json

The plan has COUNT elements of several kinds in a grid, every tenth of them
not editable, all selected. The user opens the Align palette, keeps anchor 1
(top left), clicks the vertical direction and draws a vertical line at
x = 500. The host hands out the editable elements only; each of them moves
along x until its left edge lies on the line. The expected trace, moves and
boxes are computed here the way the module prints them ("%f").
"""

import json
import sys

KINDS = ["text", "label", "wall", "column", "slab", "object"]
LINE_X = 500.0


def main():
    count, output = int(sys.argv[1]), sys.argv[2]
    plan, boxes, moved, trace = [], {}, [], []
    trace += ["AlignDialog_CB called...", "message (4, 4) : dialogID is 1", "item is 10", "userData is 0",
              "msgData is 0", "align vertical : 1, 1", "alignDirection is 1",
              "ACAPI_Interface (APIIo_GetPointID, &pointInfo, nil) returned 0",
              "ACAPI_Interface (APIIo_GetLineID, &lineInfo, nil) returned 0",
              "angle is -90.000000", "angle ok",
              "selectionInfo.sel_nElemEdit is %d" % sum(1 for i in range(count) if i % 10 != 9)]
    for i in range(count):
        kind = KINDS[i % len(KINDS)]
        x, y = (i % 40) * 30.0 + 0.25, (i // 40) * 20.0
        box = [x, y, x + 20.5, y + 12.0]
        element = {"id": "e%d" % (i + 1), "type": kind, "box": box}
        if kind in ("text", "label"):
            element["text"] = "Element %d" % (i + 1)
        editable = i % 10 != 9
        if not editable:
            element["editable"] = False
        plan.append(element)
        if editable:
            dx = LINE_X - box[0]
            trace.append("bounds are (%f, %f) (%f, %f)" % tuple(box))
            trace.append("%f, %f" % (dx, 0.0))
            trace.append("ACAPI_Element_Edit returned ???, 0")
            boxes[element["id"]] = [LINE_X, box[1], box[2] + dx, box[3]]
            moved.append(element["id"])
        else:
            boxes[element["id"]] = box
    trace.append("...AlignDialog_CB returning")

    scenario = {
        "description": "A floor of %d elements of several kinds, every tenth locked, all selected, aligned "
                       "vertically onto one line in a single command: every editable element moves, the "
                       "locked ones are not handed out, one named change holds every move." % count,
        "plan": plan,
        "selection": [element["id"] for element in plan],
        "steps": [
            {"menu": "Align..."},
            {"click": {"dialog": "Align", "direction": "vertical"}},
            {"point": [LINE_X, -10]},
            {"lineEnd": [LINE_X, 5000]},
            {"expect": {
                "trace": trace,
                "undo": [{"title": "Align Vertical", "changes": moved}],
                "boxes": boxes,
                "calls": {"156": len(moved), "70": len(moved), "143": len(moved)},
                "liveHandles": 0,
            }},
        ],
    }
    # The expect's trace begins at the click: the palette's opening is checked
    # by its own scenarios, so a first expect takes it away.
    scenario["steps"].insert(1, {"expect": {"dialogs": ["Align"]}})
    with open(output, "w", encoding="utf-8") as f:
        json.dump(scenario, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
