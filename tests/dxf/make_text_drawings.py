#!/usr/bin/python3
"""Makes the test drawings of a drawing's texts with ezdxf (Debian's
python3-ezdxf), each the smallest that shows what the host must read as
ezdxf reads it, and the scenarios that work them.

Usage: make_text_drawings.py OUTPUT_FOLDER

Writes into OUTPUT_FOLDER:
  texts.dxf          R2018 (UTF-8): caret notation in a TEXT, MTEXT codes
                     without their ';', "%%d" in an MTEXT, a leader's
                     annotation, a MULTILEADER's content, a dimension's text
  cyrillic.dxf       R2000 in code page ANSI_1251, as ezdxf writes it
  dxf-texts.json, dxf-cyrillic.json
                     scenarios on them: To Uppercase, then To Lowercase,
                     each with the texts expected (as UTF-8)
"""

import json
import os
import sys

import ezdxf
from ezdxf.math import Vec2
from ezdxf.render.mleader import ConnectionSide


def texts():
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    caret = msp.add_text("abc^adef", height=2.5, dxfattribs={"insert": (0, 0)})
    tab = msp.add_text("Stair 45%%d^Inote", height=2.5, dxfattribs={"insert": (0, 10)})
    unclosed = msp.add_mtext("abc {\\C1def ghi} jkl", dxfattribs={"char_height": 2.5, "insert": (0, 20)})
    factor = msp.add_mtext("{\\H2Xtra} and \\aligned 50%%d", dxfattribs={"char_height": 2.5, "insert": (0, 30)})
    note = msp.add_mtext("Riser {\\C1up} ^ stair", dxfattribs={"char_height": 2.5, "insert": (40, 40)})
    leader = msp.add_leader([(20, 35), (39, 40)], dxfattribs={"annotation_type": 0,
                                                              "annotation_handle": note.dxf.handle})
    ml = msp.add_multileader_mtext("Standard")
    ml.set_content("{\\C1Fire} door\\Pexit^Ileft", char_height=2.5)
    ml.add_leader_line(ConnectionSide.left, [(20, 50)])
    ml.build(insert=Vec2(40, 55))
    dim = msp.add_linear_dim(base=(0, -10), p1=(0, -5), p2=(30, -5), text="<> {\\C1approx}")
    dim.render()
    ids = {"caret": caret.dxf.handle, "tab": tab.dxf.handle, "unclosed": unclosed.dxf.handle,
           "factor": factor.dxf.handle, "leader": leader.dxf.handle, "multileader": ml.multileader.dxf.handle,
           "dimension": dim.dimension.dxf.handle}
    upper = {"caret": "ABC!DEF", "tab": "STAIR 45\u00b0\tNOTE", "unclosed": "ABC DEF GHI JKL",
             "factor": "XTRA AND \\ALIGNED 50\u00b0", "leader": "RISER UP ^STAIR",
             "multileader": "FIRE DOOR\nEXIT\tLEFT", "dimension": "<> approx"}
    lower = {"caret": "abc!def", "tab": "stair 45\u00b0\tnote", "unclosed": "abc def ghi jkl",
             "factor": "xtra and \\aligned 50\u00b0", "leader": "riser up ^stair",
             "multileader": "fire door\nexit\tleft", "dimension": "<> approx"}
    scenario = {
        "description": "Texts ezdxf wrote, made capitals and then small letters: caret notation (^a, '!', "
                       "never becomes ^A), MTEXT codes without their ';' ({\\C1def ghi} hides nothing, "
                       "{\\H2Xtra} gets its ';' when its X becomes small), %%d in an MTEXT, a lone "
                       "backslash that must not become the code \\A, a leader's annotation, a MULTILEADER's "
                       "content, and a dimension's text (read, but a label of kind DIMS, which the "
                       "module leaves alone).",
        "plan": {"dxf": "texts.dxf"},
        "selection": list(ids.values()),
        "steps": [
            {"menu": "To Uppercase"},
            {"expect": {"texts": {ids[k]: v for k, v in upper.items()}}},
            {"menu": "To Lowercase"},
            {"expect": {"texts": {ids[k]: v for k, v in lower.items()},
                        "undo": ["To Uppercase", "To Lowercase"]}},
        ],
    }
    return doc, scenario


def cyrillic():
    doc = ezdxf.new("R2000", setup=False)
    doc.encoding = "cp1251"
    doc.layers.add("Надписи")
    msp = doc.modelspace()
    room = msp.add_text("Комната 12b", height=2.5, dxfattribs={"layer": "Надписи", "insert": (0, 0)})
    plan = msp.add_mtext("{\\fArial|b0|i0|c204|p34;План} этажа\\PFloor plan",
                         dxfattribs={"layer": "Надписи", "char_height": 2.5, "insert": (0, 10)})
    scenario = {
        "description": "A drawing ezdxf wrote in code page ANSI_1251, its layer selected by its Cyrillic "
                       "name: the ASCII letters change case, the Cyrillic ones and the MTEXT's font code "
                       "stay as they were.",
        "plan": {"dxf": "cyrillic.dxf"},
        "selection": {"layer": "Надписи"},
        "steps": [
            {"menu": "To Uppercase"},
            {"expect": {"texts": {room.dxf.handle: "Комната 12B", plan.dxf.handle: "План этажа\nFLOOR PLAN"}}},
            {"menu": "To Lowercase"},
            {"expect": {"texts": {room.dxf.handle: "Комната 12b", plan.dxf.handle: "План этажа\nfloor plan"}}},
        ],
    }
    return doc, scenario


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in (("texts", texts), ("cyrillic", cyrillic)):
        doc, scenario = make()
        doc.saveas(os.path.join(out, name + ".dxf"))
        with open(os.path.join(out, "dxf-%s.json" % name), "w", encoding="utf-8") as file:
            json.dump(scenario, file, indent=1, ensure_ascii=False)


if __name__ == "__main__":
    main()
