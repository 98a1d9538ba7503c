"""Drawings rendered by a second program, and pictures compared by their drawn
pixels: what the tests that hold the host's pictures and the page's canvas to
ezdxf's own rendering share.

- render(path, extent, size): the drawing's model space as ezdxf's drawing
  add-on (matplotlib) draws it, black on white, hatches as their outlines,
  into exactly `size` pixels showing plan `extent` (x0, y0, x1, y1);
- drawn(image): the pixels dark enough to be lines or type (a hatch's light
  fill in the host's pictures is no line: ezdxf is asked for outlines);
- overlap(ours, ours_marked, theirs): how much of each picture's drawn
  pixels the other has within TOLERANCE pixels, the smaller of the two
  shares.
"""

import io
import logging

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy  # noqa: E402
from PIL import Image, ImageFilter  # noqa: E402

import ezdxf  # noqa: E402
from ezdxf.addons.drawing import Frontend, RenderContext  # noqa: E402
from ezdxf.addons.drawing.config import Configuration, HatchPolicy  # noqa: E402
from ezdxf.addons.drawing.properties import LayoutProperties  # noqa: E402
from ezdxf.addons.drawing.matplotlib import MatplotlibBackend  # noqa: E402

logging.getLogger("matplotlib.font_manager").setLevel(logging.ERROR)


class TolerantFrontend(Frontend):
    """ezdxf's frontend, leaving out an entity it fails on (ezdxf 0.18 fails
    on a TEXT without its insertion point, which the host places at 0, 0)
    and naming it in `skipped` (its type, handle and the error's name)."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.skipped = []

    def override_properties(self, entity, properties):
        # Black on white whatever the colour: the comparison is of where
        # lines and type are (ezdxf draws an entity of a layer the table
        # lacks in white on any ground).
        properties.color = "#000000"

    def draw_entity(self, entity, properties):
        try:
            super().draw_entity(entity, properties)
        except Exception as error:  # noqa: BLE001 -- any failure of the second reader's drawing
            self.skipped.append((entity.dxftype(), entity.dxf.get("handle", None), type(error).__name__))


# Lines a pixel or two wide, type of two fonts and two text layouts: a
# drawn pixel of one picture counts as matched when the other has one within
# this many pixels.
TOLERANCE = 3
# Darker than this (0..255) is drawn: the host's hatch fill (#dde3ea, 226),
# its bars for texts too small to read (#c4cedb, 203) and the antialiased
# fringe of lines are not.
DARK = 160
# Darker than this marks where something is: the bars, not the hatch fill.
MARKED = 215
# ezdxf's lines (a quarter of a millimetre, drawn between two rows of pixels
# as two light ones) and type are all it draws, hatches as outlines: in its
# rendering, anything but the white ground is drawn.
THEIRS_DARK = 215


def render(path, extent, size, dpi=100):
    """ezdxf's rendering of the drawing's model space: a PIL image of size
    (width, height) pixels showing plan extent (x0, y0, x1, y1), and the
    entities ezdxf could not draw."""
    doc = ezdxf.readfile(path)
    # A layer the table lacks is one of colour 7, as AutoCAD's audit adds
    # it (ezdxf draws its entities white on any ground).
    for entity in doc.modelspace():
        layer = entity.dxf.get("layer", "0")
        if layer not in doc.layers:
            doc.layers.add(layer, color=7)
    width, height = size
    figure = plt.figure(figsize=(width / dpi, height / dpi), dpi=dpi)
    axes = figure.add_axes([0, 0, 1, 1])
    axes.set_axis_off()
    context = RenderContext(doc)
    # Black on white: lines of colour 7 (white on ezdxf's dark ground) black.
    white = LayoutProperties.from_layout(doc.modelspace())
    white.set_colors("#ffffff")
    config = Configuration.defaults().with_changes(hatch_policy=HatchPolicy.SHOW_OUTLINE, lineweight_scaling=1.0)
    frontend = TolerantFrontend(context, MatplotlibBackend(axes), config=config)
    frontend.draw_layout(doc.modelspace(), finalize=True, layout_properties=white)
    x0, y0, x1, y1 = extent
    axes.set_aspect("auto")
    axes.set_xlim(x0, x1)
    axes.set_ylim(y0, y1)
    figure.patch.set_facecolor("white")
    axes.set_facecolor("white")
    out = io.BytesIO()
    figure.savefig(out, dpi=dpi, facecolor="white", format="png")
    plt.close(figure)
    out.seek(0)
    return Image.open(out).convert("RGB").resize((width, height)), frontend.skipped


def drawn(image, dark=DARK):
    """The drawn pixels of a PIL image, as a boolean array: the host's
    (dark: DARK), or ezdxf's (dark: THEIRS_DARK)."""
    grey = numpy.asarray(image.convert("L"), dtype=numpy.uint8)
    return grey < dark


def grown(mask, pixels=TOLERANCE):
    image = Image.fromarray(mask.astype(numpy.uint8) * 255)
    return numpy.asarray(image.filter(ImageFilter.MaxFilter(2 * pixels + 1))) > 0


def marked(image):
    """The pixels of a host picture that show something, its bars for texts
    too small to read too (but not its hatches' fill)."""
    grey = numpy.asarray(image.convert("L"), dtype=numpy.uint8)
    return grey < MARKED


def overlap(ours, ours_marked, theirs):
    """(share, ours in theirs, theirs in ours): the share of the host's
    drawn pixels that ezdxf has within TOLERANCE pixels; the share of
    ezdxf's drawn pixels that the host marks within TOLERANCE pixels (a
    text the host draws as a bar marks where ezdxf's small type is, but
    claims no drawn pixels of its own); and the smaller of the two. A
    picture with no drawn pixels claims nothing: its share is 1."""
    ours_in_theirs = float((ours & grown(theirs)).sum()) / float(ours.sum()) if ours.sum() else 1.0
    theirs_in_ours = float((theirs & grown(ours_marked)).sum()) / float(theirs.sum()) if theirs.sum() else 1.0
    if not ours.sum() and not ours_marked.sum() and theirs.sum():
        theirs_in_ours = 0.0
    return min(ours_in_theirs, theirs_in_ours), ours_in_theirs, theirs_in_ours


def blank(boxes, extent, size, *masks, pad=0):
    """Clears plan boxes (x0, y0, x1, y1), and 2 TOLERANCE + pad pixels
    around them, in masks of size pixels showing extent."""
    x0, y0, x1, y1 = extent
    width, height = size
    for box in boxes:
        margin = 2 * TOLERANCE + pad
        left = int((box[0] - x0) / (x1 - x0) * width) - margin
        right = int((box[2] - x0) / (x1 - x0) * width) + margin
        top = int((y1 - box[3]) / (y1 - y0) * height) - margin
        bottom = int((y1 - box[1]) / (y1 - y0) * height) + margin
        for mask in masks:
            mask[max(top, 0):max(bottom, 0), max(left, 0):max(right, 0)] = False


def window(box, extent, size, margin):
    """The pixel rows and columns (slices) of plan box, margin pixels round it."""
    x0, y0, x1, y1 = extent
    width, height = size
    left = max(int((box[0] - x0) / (x1 - x0) * width) - margin, 0)
    right = max(int((box[2] - x0) / (x1 - x0) * width) + margin + 1, 0)
    top = max(int((y1 - box[3]) / (y1 - y0) * height) - margin, 0)
    bottom = max(int((y1 - box[1]) / (y1 - y0) * height) + margin + 1, 0)
    return slice(top, bottom), slice(left, right)


# An element drawn with fewer pixels than this is too small to judge alone.
ELEMENT_PIXELS = 40


def element_overlaps(ours, ours_marked, theirs, boxes, extent, size):
    """{id: share} of each element's box (and TOLERANCE pixels round it),
    as overlap() measures the whole picture, for those with ELEMENT_PIXELS
    drawn pixels or more in either picture: an element drawn turned,
    flipped or unscaled leaves its own box, whatever the rest does."""
    shares = {}
    for element, box in boxes.items():
        rows, columns = window(box, extent, size, 2 * TOLERANCE)
        a, m, b = ours[rows, columns], ours_marked[rows, columns], theirs[rows, columns]
        if a.sum() < ELEMENT_PIXELS and b.sum() < ELEMENT_PIXELS:
            continue
        shares[element] = overlap(a, m, b)[0]
    return shares
