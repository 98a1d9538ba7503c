#!/usr/bin/python3
"""Makes the test drawings of the DXF plan reader, with ezdxf (Debian's
python3-ezdxf), and the scenarios that work them.

Usage: make_drawings.py OUTPUT_FOLDER [ENTITIES]

Writes into OUTPUT_FOLDER:
  floor.dxf        an architect's floor plan in millimetres far from the
                   origin (R2018, UTF-8): rooms with rotated and multi-line
                   texts, leader labels, dimensions, door blocks, a hatch, a
                   locked layer, a frozen and an off layer, an entity the
                   reader does not know, a character outside code page 1252
  old.dxf          a small R2000 drawing in code page 1252, with a character
                   outside it written as \\U+XXXX
  floor-small.dxf  the same floor plan of 2 by 2 rooms, a seed of the fuzz
                   target dxf_drawing
  large.dxf        ENTITIES entities (default 10000), for the load time
  dxf-case-change.json, dxf-align.json, dxf-old.json
                   scenarios on them, with the expected texts and boxes
  dxf-large.json   the large drawing loaded
"""

import json
import math
import os
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment
from ezdxf.math import Vec2
from ezdxf.render.mleader import ConnectionSide

ORIGIN = (250000.0, 480000.0)   # mm, as a site's coordinates put a floor
ROOM = 6000.0


def floor(rooms_x, rooms_y):
    doc = ezdxf.new("R2018", setup=False)
    doc.header["$INSUNITS"] = 4
    layers = doc.layers
    layers.add("A-WALL", color=7)
    layers.add("A-ANNO", color=2)
    layers.add("A-ANNO-LOCK", color=3).lock()
    layers.add("A-HIDDEN", color=4).freeze()
    layers.add("A-OFF", color=5).off()
    layers.add("A-DIMS", color=6)
    layers.add("A-DOOR", color=1)
    door = doc.blocks.new("DOOR")
    door.add_line((0, 0), (900, 0))
    door.add_arc((0, 0), 900, 0, 90)
    msp = doc.modelspace()
    rotated, multiline, leaders, locked = [], [], [], []
    for j in range(rooms_y):
        for i in range(rooms_x):
            n = j * rooms_x + i
            x0, y0 = ORIGIN[0] + i * ROOM, ORIGIN[1] + j * ROOM
            msp.add_lwpolyline([(x0, y0), (x0 + ROOM, y0), (x0 + ROOM, y0 + ROOM), (x0, y0 + ROOM)],
                               close=True, dxfattribs={"layer": "A-WALL"})
            name = msp.add_text("Room %d.%02d" % (j + 1, i), height=250,
                                dxfattribs={"layer": "A-ANNO-LOCK" if n % 17 == 5 else "A-ANNO",
                                            "rotation": 90.0 if n % 7 == 3 else 0.0})
            name.set_placement((x0 + 500, y0 + 4500), align=TextEntityAlignment.LEFT if n % 3
                               else TextEntityAlignment.MIDDLE_CENTER)
            if n % 7 == 3:
                rotated.append(name.dxf.handle)
            if n % 17 == 5:
                locked.append(name.dxf.handle)
            area = msp.add_mtext("{\\fArial|b1;Office} %d\\PArea %.1f m\u00b2\\P\\C1;net" % (n, 36.0 + n % 9),
                                 dxfattribs={"layer": "A-ANNO", "char_height": 200, "width": 3000})
            area.set_location((x0 + 500, y0 + 3500), attachment_point=1)
            multiline.append(area.dxf.handle)
            if n % 4 == 0:
                ml = msp.add_multileader_mtext("Standard", dxfattribs={"layer": "A-ANNO"})
                ml.set_content("Fire door %d" % n, char_height=150)
                ml.add_leader_line(ConnectionSide.left, [(x0 + 1500, y0 + 1000)])
                ml.build(insert=Vec2(x0 + 2500, y0 + 1800))
                leaders.append(ml.multileader.dxf.handle)
            if n % 4 == 2:
                note = msp.add_mtext("Riser %d" % n, dxfattribs={"layer": "A-ANNO", "char_height": 150})
                note.set_location((x0 + 2500, y0 + 1800))
                leader = msp.add_leader([(x0 + 1500, y0 + 1000), (x0 + 2400, y0 + 1800)],
                                        dxfattribs={"layer": "A-ANNO", "annotation_type": 0,
                                                    "annotation_handle": note.dxf.handle})
                leaders.append(leader.dxf.handle)
            msp.add_blockref("DOOR", (x0 + 2000, y0), dxfattribs={"layer": "A-DOOR"})
            if n % 10 == 0:
                msp.add_linear_dim(base=(x0, y0 - 800), p1=(x0, y0), p2=(x0 + ROOM, y0),
                                   dxfattribs={"layer": "A-DIMS"}).render()
    hatch = msp.add_hatch(color=3, dxfattribs={"layer": "A-WALL"})
    hatch.paths.add_polyline_path([(ORIGIN[0], ORIGIN[1]), (ORIGIN[0] + 300, ORIGIN[1]),
                                   (ORIGIN[0] + 300, ORIGIN[1] + rooms_y * ROOM), (ORIGIN[0], ORIGIN[1] + rooms_y * ROOM)])
    msp.add_circle((ORIGIN[0] - 1000, ORIGIN[1] - 1000), 400, dxfattribs={"layer": "A-WALL"})
    msp.add_text("hidden note", height=250, dxfattribs={"layer": "A-HIDDEN", "insert": ORIGIN})
    msp.add_text("off note", height=250, dxfattribs={"layer": "A-OFF", "insert": ORIGIN})
    special = msp.add_text("Stair \u2192 roof", height=250, dxfattribs={"layer": "A-ANNO"})
    special.set_placement((ORIGIN[0] - 3000, ORIGIN[1] - 2000))
    msp.add_point((ORIGIN[0] - 500, ORIGIN[1] - 500), dxfattribs={"layer": "A-WALL"})
    msp.add_xline((ORIGIN[0], ORIGIN[1]), (1, 0), dxfattribs={"layer": "A-WALL"})
    mesh = msp.add_mesh(dxfattribs={"layer": "A-WALL"})
    with mesh.edit_data() as data:
        data.vertices = [(ORIGIN[0], ORIGIN[1] - 5000, 0), (ORIGIN[0] + 100, ORIGIN[1] - 5000, 0),
                         (ORIGIN[0], ORIGIN[1] - 4900, 0)]
        data.faces = [(0, 1, 2)]
    return doc, {"rotated": rotated, "multiline": multiline, "leaders": leaders, "locked": locked,
                 "special": special.dxf.handle, "hatch": hatch.dxf.handle}


def old():
    doc = ezdxf.new("R2000", setup=False)
    doc.header["$DWGCODEPAGE"] = "ANSI_1252"
    doc.layers.add("NOTES")
    msp = doc.modelspace()
    a = msp.add_text("caf\u00e9 \u00e0 la carte", height=2.5, dxfattribs={"layer": "NOTES", "insert": (10, 10)})
    b = msp.add_text("\u03a9 ohm", height=2.5, dxfattribs={"layer": "NOTES", "insert": (10, 20)})
    c = msp.add_mtext("Line one\\Pline \u00fcber two", dxfattribs={"layer": "NOTES", "char_height": 2.5})
    c.set_location((10, 40))
    msp.add_line((0, 0), (100, 0), dxfattribs={"layer": "0"})
    return doc, {"a": a.dxf.handle, "b": b.dxf.handle, "c": c.dxf.handle}


def large(count):
    doc = ezdxf.new("R2018", setup=False)
    doc.layers.add("A-ANNO")
    doc.layers.add("A-WALL")
    msp = doc.modelspace()
    for n in range(count):
        x, y = ORIGIN[0] + (n % 100) * 2000.0, ORIGIN[1] + (n // 100) * 1500.0
        if n % 2:
            msp.add_text("Text %d" % n, height=200, dxfattribs={"layer": "A-ANNO", "insert": (x, y)})
        else:
            msp.add_line((x, y), (x + 1500, y + 700), dxfattribs={"layer": "A-WALL"})
    return doc


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    os.makedirs(out, exist_ok=True)
    floor(2, 2)[0].saveas(os.path.join(out, "floor-small.dxf"))
    doc, marks = floor(40, 30)
    doc.saveas(os.path.join(out, "floor.dxf"))
    odoc, omarks = old()
    odoc.saveas(os.path.join(out, "old.dxf"))
    large(count).saveas(os.path.join(out, "large.dxf"))

    msp = doc.modelspace()
    anno = [e for e in msp if e.dxf.layer == "A-ANNO" and e.dxftype() in ("TEXT", "MTEXT")]
    first_text = next(e for e in anno if e.dxftype() == "TEXT")
    first_mtext = anno[[e.dxftype() for e in anno].index("MTEXT")]
    locked_text = doc.entitydb[marks["locked"][0]]
    walls = [e for e in msp if e.dxf.layer == "A-WALL" and e.dxftype() == "LWPOLYLINE"]

    case = {
        "description": "An architect's floor plan read from floor.dxf: every text of layer A-ANNO selected by "
                       "layer and made capitals; the locked layer's texts are not handed out, and plan-after.dxf "
                       "holds the changed texts.",
        "plan": {"dxf": "floor.dxf"},
        "steps": [
            {"select": {"layer": "A-ANNO"}},
            {"menu": "To Uppercase"},
            {"expect": {"texts": {first_text.dxf.handle: first_text.dxf.text.upper(),
                                  locked_text.dxf.handle: locked_text.dxf.text,
                                  marks["special"]: "STAIR ? ROOF"}}},
        ],
    }
    align = {
        "description": "The walls of floor.dxf, selected by layer and type, aligned onto a vertical line at "
                       "x = 240000 mm with anchor 1; then the annotation, the doors and the hatch onto other "
                       "lines; plan-after.dxf holds every moved point.",
        "plan": {"dxf": "floor.dxf"},
        "selection": {"layer": "A-WALL"},
        "steps": [
            {"select": {"type": "line"}},
            {"menu": "Align..."},
            {"click": {"dialog": "Align", "direction": "vertical"}},
            {"point": [240000, 470000]},
            {"lineEnd": [240000, 490000]},
            {"expect": {"boxes": {walls[k].dxf.handle: [240000, ORIGIN[1], 240000 + ROOM, ORIGIN[1] + ROOM]
                                  for k in (0, 1)}}},
            # The annotation, the doors and the hatch onto a horizontal line
            # below the floor: texts, leaders, inserts and a hatch move too.
            {"select": {"layer": "A-ANNO"}},
            {"click": {"dialog": "Align", "direction": "horizontal"}},
            {"point": [240000, 470000]},
            {"lineEnd": [300000, 470000]},
            {"select": {"type": "object"}},
            {"click": {"dialog": "Align", "direction": "horizontal"}},
            {"point": [240000, 460000]},
            {"lineEnd": [300000, 460000]},
            {"select": {"type": "hatch"}},
            {"click": {"dialog": "Align", "direction": "tangential"}},
            {"point": [230000, 460000]},
            {"lineEnd": [231000, 470000]},
            {"expect": {"undo": ["Align Vertical", "Align Horizontal", "Align Horizontal", "Align Tangential"]}},
        ],
    }
    olds = {
        "description": "A small R2000 drawing in code page 1252: its texts made capitals, a character outside "
                       "the code page kept through the change.",
        "plan": {"dxf": "old.dxf"},
        "selection": {"type": "text"},
        "steps": [
            {"menu": "To Uppercase"},
            {"expect": {"texts": {omarks["b"]: "? OHM"}}},
        ],
    }
    for name, scenario in (("dxf-case-change", case), ("dxf-align", align), ("dxf-old", olds)):
        with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
            json.dump(scenario, f, indent=1, ensure_ascii=False)
    loading = {"description": "A drawing of %d entities, only loaded: the plan, the module's start and "
                              "shut-down." % count,
               "plan": {"dxf": "large.dxf"}, "steps": []}
    with open(os.path.join(out, "dxf-large.json"), "w", encoding="utf-8") as f:
        json.dump(loading, f, indent=1)

if __name__ == "__main__":
    main()
