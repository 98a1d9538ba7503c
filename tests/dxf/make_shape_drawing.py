#!/usr/bin/python3
"""Makes shapes.dxf with ezdxf: a drawing of every kind of geometry the host
draws, placed so that a mapping error shows in a picture of it.

Usage: make_shape_drawing.py OUTPUT.dxf

- a block of a door (a line, a quarter arc, a text) inserted plain, scaled
  (2, 0.5), turned 30 degrees, mirrored in x, and nested in a block that is
  itself inserted scaled and turned;
- a MINSERT of a flag block, 4 columns by 3 rows, turned 15 degrees and scaled;
- polylines with bulges (open and closed), a circle, arcs, an ellipse and an
  elliptic arc, a spline through its control points;
- a hatch with a polyline path with a bulge and one with line and arc edges
  (one clockwise), a solid;
- texts left, centred, right, middle and aligned, turned 0, 45 and 90
  degrees, and an MTEXT of two paragraphs at a width.
"""

import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment


def main(path):
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()

    door = doc.blocks.new("DOOR", base_point=(0, 0))
    door.add_line((0, 0), (0, 900))
    door.add_arc((0, 0), 900, 0, 90)
    door.add_line((0, 0), (900, 0))
    door.add_text("D", dxfattribs={"height": 150}).set_placement((300, 200))

    flag = doc.blocks.new("FLAG", base_point=(0, 0))
    flag.add_lwpolyline([(0, 0), (0, 600), (300, 500), (0, 400)])

    pair = doc.blocks.new("PAIR", base_point=(0, 0))
    pair.add_blockref("DOOR", (0, 0))
    pair.add_blockref("DOOR", (2000, 0), dxfattribs={"rotation": 90})
    pair.add_circle((1000, 1000), 200)

    msp.add_blockref("DOOR", (0, 0))
    msp.add_blockref("DOOR", (2500, 0), dxfattribs={"xscale": 2, "yscale": 0.5})
    msp.add_blockref("DOOR", (6000, 0), dxfattribs={"rotation": 30})
    msp.add_blockref("DOOR", (9000, 0), dxfattribs={"xscale": -1})
    msp.add_blockref("PAIR", (11000, 0), dxfattribs={"xscale": 1.5, "yscale": 1.5, "rotation": -20})

    grid = msp.add_blockref("FLAG", (0, 4000), dxfattribs={"rotation": 15, "xscale": 2, "yscale": 1.5})
    grid.grid(size=(3, 4), spacing=(1200, 900))

    msp.add_lwpolyline([(6000, 4000, 0, 0, 0.5), (8000, 4000, 0, 0, 0), (8000, 5500, 0, 0, -1), (6500, 5500)],
                       format="xyseb")
    msp.add_lwpolyline([(9000, 4000, 0, 0, 1), (11000, 4000, 0, 0, 1)], format="xyseb", close=True)
    msp.add_circle((13000, 5000), 800)
    msp.add_arc((15500, 5000), 900, 30, 250)
    msp.add_ellipse((6500, 8000), major_axis=(1500, 500), ratio=0.4)
    msp.add_ellipse((10000, 8000), major_axis=(0, 1200), ratio=0.5, start_param=0.3, end_param=4.0)
    msp.add_spline([(12000, 7000), (13000, 9000), (14000, 7000), (15500, 9000), (16500, 7500)])

    hatch = msp.add_hatch(color=3)
    hatch.paths.add_polyline_path([(0, 10000, 0.6), (3000, 10000, 0), (3000, 12000, 0), (0, 12000, 0)], is_closed=True)
    hatch2 = msp.add_hatch(color=5)
    edges = hatch2.paths.add_edge_path()
    edges.add_line((4000, 10000), (7000, 10000))
    edges.add_arc((7000, 11000), radius=1000, start_angle=270, end_angle=90, ccw=True)
    edges.add_line((7000, 12000), (5000, 12000))
    edges.add_arc((5000, 11000), radius=1000, start_angle=90, end_angle=270, ccw=False)
    msp.add_solid([(8000, 10000), (10000, 10000), (8000, 12000), (10500, 12500)])

    msp.add_text("Left", dxfattribs={"height": 300}).set_placement((0, 14000))
    msp.add_text("Centre", dxfattribs={"height": 300}).set_placement(
        (4000, 14000), align=TextEntityAlignment.BOTTOM_CENTER)
    msp.add_text("Right", dxfattribs={"height": 300}).set_placement((9000, 14000), align=TextEntityAlignment.TOP_RIGHT)
    msp.add_text("Turned", dxfattribs={"height": 400, "rotation": 45}).set_placement((11000, 13500))
    msp.add_text("Upwards", dxfattribs={"height": 400, "rotation": 90}).set_placement(
        (14000, 13000), align=TextEntityAlignment.MIDDLE_CENTER)
    msp.add_text("Aligned", dxfattribs={"height": 300}).set_placement(
        (0, 15500), (3000, 16500), align=TextEntityAlignment.ALIGNED)
    msp.add_mtext("Room 12\\PKitchen and dining", dxfattribs={"char_height": 350, "width": 3000}).set_location(
        (6000, 17000), attachment_point=1)

    doc.saveas(path)


if __name__ == "__main__":
    main(sys.argv[1])
