#!/usr/bin/python3
"""Holds the host's plan pictures of drawings to ezdxf's own rendering.

Usage: pictures_against_ezdxf.py HOST MODULE OUT DRAWING.dxf...

Each drawing is loaded as a scenario's plan (no steps) and its
plan-before.svg rasterised (cairosvg) without what is the picture's own
(its title, the scale bar, the legend, the names of elements drawn as
boxes); ezdxf's drawing add-on renders the same drawing into the same
pixels showing the same part of the plan (the picture's data-plan-frame
says which). The drawn pixels of the two must overlap: of each picture's
drawn pixels, at least THRESHOLD must have one of the other's within
ezdxf_raster.TOLERANCE pixels.

And element by element: within each element's box, the same share must be
at least ELEMENT_THRESHOLD (for the elements of ELEMENT_PIXELS drawn pixels
or more), since an insert drawn turned the wrong way or left unscaled is a
few of a drawing's pixels, but most of its own.

Why 0.80 and 0.50: the two differ in what no mapping error makes: type (DejaVu Sans
at the host's estimate of a text's length against matplotlib's own layout
of ezdxf's text), line widths, arrowheads the host draws as the block has
them, and elements the host cannot draw (drawn as their boxes). Over the
test drawings those cost up to 0.15 (the figures are printed). A flipped
y, a rotation taken the wrong way or an insert left unscaled moves most of
a drawing's lines by more than the tolerance and drops the share far
below (a flipped y gave 0.01 to 0.53 on these drawings). Element by
element, type costs most: the worst text of the corpus shares 0.55, the
worst element of the floor plan 0.63, every drawn line and insert 0.9 or
more; a block turned the wrong way left its insert 0.27, an insert left
unscaled 0.36, a flipped y 0.0.

Not compared: the drawings no second program can render (nested-blocks.dxf,
30 to the ninth copies, and self-inserting-blocks.dxf, which ezdxf renders
without end), counts.dxf (a hatch with a vertex count of 2^31 - 1, which
ezdxf draws in part) and ezdxf's examples_dxf_mtext_columns_R2018.dxf (an
MTEXT in columns, which the host draws as one column).

The images of each comparison are left in OUT (ours, theirs, and a
difference: ours red, theirs blue, both black), and the figures in
OUT/figures.json.
"""

import json
import os
import re
import subprocess
import sys

import cairosvg
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ezdxf_raster  # noqa: E402

THRESHOLD = 0.80
ELEMENT_THRESHOLD = 0.50

OWN_PARTS = [
    re.compile(r'<g class="(legend|scale-bar)">.*?</g>\n', re.S),
    re.compile(r'<text x="8" y="16" font-size="12">.*?</text>\n', re.S),
    re.compile(r'<text [^>]*fill="#909090">.*?</text>\n', re.S),
]


def frame_of(svg):
    size = re.search(r'<svg [^>]*width="([0-9.]+)" height="([0-9.]+)"', svg)
    frame = re.search(r'data-plan-frame="([^"]+)"', svg)
    width, height = round(float(size.group(1))), round(float(size.group(2)))
    x_min, y_min, scale, margin = (float(v) for v in frame.group(1).split())
    extent = (x_min - margin / scale, y_min - margin / scale,
              x_min + (width - margin) / scale, y_min + (height - margin) / scale)
    return (width, height), extent


def host_picture(host, module, drawing, out):
    os.makedirs(out, exist_ok=True)
    scenario = os.path.join(out, "scenario.json")
    with open(scenario, "w", encoding="utf-8") as f:
        json.dump({"plan": {"dxf": os.path.abspath(drawing)}, "steps": []}, f)
    run = subprocess.run([host, "run", scenario, "--module", module, "--out", os.path.join(out, "run")],
                         capture_output=True, text=True, timeout=300)
    if run.returncode != 0:
        raise RuntimeError(f"{drawing}: zarik-host run exited {run.returncode}: {run.stdout}{run.stderr}")
    with open(os.path.join(out, "run", "plan-before.svg"), encoding="utf-8") as f:
        return f.read()


def rasterised(svg, size):
    for part in OWN_PARTS:
        svg = part.sub("", svg)
    png = cairosvg.svg2png(bytestring=svg.encode("utf-8"), output_width=size[0], output_height=size[1],
                           background_color="white")
    import io
    return Image.open(io.BytesIO(png)).convert("RGB")


def difference(ours, theirs):
    import numpy
    picture = numpy.full(ours.shape + (3,), 255, dtype=numpy.uint8)
    picture[ours & ~theirs] = (220, 40, 40)
    picture[theirs & ~ours] = (40, 80, 220)
    picture[ours & theirs] = (0, 0, 0)
    return Image.fromarray(picture)


def compare(host, module, drawing, out):
    svg = host_picture(host, module, drawing, out)
    size, extent = frame_of(svg)
    ours_image = rasterised(svg, size)
    theirs_image, skipped = ezdxf_raster.render(drawing, extent, size)
    ours, theirs = ezdxf_raster.drawn(ours_image), ezdxf_raster.drawn(theirs_image, ezdxf_raster.THEIRS_DARK)
    ours_marked = ezdxf_raster.marked(ours_image)
    # What ezdxf fails to draw (its own faults), and what the host has no
    # geometry for (drawn as its box), is compared in neither.
    # The plan before is the plan after with the elements the run changed as
    # they were (result.json's planBefore holds only those).
    with open(os.path.join(out, "run", "result.json"), encoding="utf-8") as f:
        result = json.load(f)
    boxes = {e["id"]: e["box"] for plan in ("planAfter", "planBefore") for e in result[plan]["elements"]}
    boxed = re.findall(r'<g id="([^"]+)" class="[^"]* boxed">', svg)
    left_out = [handle for _, handle, _ in skipped] + boxed
    notes = [f"{kind} {handle} ({error})" for kind, handle, error in skipped]
    if notes:
        print(f"{os.path.basename(drawing)}: ezdxf cannot draw {', '.join(notes)}; left out of both")
    if boxed:
        print(f"{os.path.basename(drawing)}: the host draws {len(boxed)} element(s) as boxes "
              f"({', '.join(boxed[:5])}{', ...' if len(boxed) > 5 else ''}); left out of both")
    ezdxf_raster.blank([boxes[i] for i in left_out if i in boxes], extent, size, ours, ours_marked, theirs)
    ours_image.save(os.path.join(out, "host.png"))
    theirs_image.save(os.path.join(out, "ezdxf.png"))
    difference(ours, theirs).save(os.path.join(out, "difference.png"))
    drawn_boxes = {i: b for i, b in boxes.items() if i not in left_out}
    elements = ezdxf_raster.element_overlaps(ours, ours_marked, theirs, drawn_boxes, extent, size)
    return ezdxf_raster.overlap(ours, ours_marked, theirs), elements


def main(argv):
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    host, module, out = argv[1:4]
    figures, failed = {}, []
    for drawing in argv[4:]:
        name = os.path.splitext(os.path.basename(drawing))[0]
        (share, ours_in_theirs, theirs_in_ours), elements = compare(host, module, drawing, os.path.join(out, name))
        worst = min(elements.items(), key=lambda item: item[1]) if elements else ("none", 1.0)
        figures[name] = {"overlap": round(share, 3), "host in ezdxf": round(ours_in_theirs, 3),
                         "ezdxf in host": round(theirs_in_ours, 3), "elements judged": len(elements),
                         "worst element": [worst[0], round(worst[1], 3)]}
        print(f"{name}: overlap {share:.3f} (host in ezdxf {ours_in_theirs:.3f}, ezdxf in host {theirs_in_ours:.3f});"
              f" {len(elements)} elements judged, the worst {worst[0]} {worst[1]:.3f}")
        if share < THRESHOLD or worst[1] < ELEMENT_THRESHOLD:
            failed.append(name)
    with open(os.path.join(out, "figures.json"), "w", encoding="utf-8") as f:
        json.dump({"threshold": THRESHOLD, "tolerance": ezdxf_raster.TOLERANCE, "drawings": figures}, f, indent=1)
    if failed:
        print(f"below {THRESHOLD}: {', '.join(failed)} (pictures in {out})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
