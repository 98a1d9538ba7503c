"""The page's canvas of drawings held to ezdxf's own rendering: each drawing
is served (zarik-host serve), shown in headless Chromium at 1366 x 768 and
fitted as at load; the plan canvas's pixels are read back and compared, as
pictures_against_ezdxf.py compares the SVG pictures, with ezdxf's drawing
add-on rendering the same part of the plan (the page's view: its centre and
pixels per plan unit) into as many pixels, the whole canvas and each
element's box. What ezdxf cannot draw and what
the page draws as boxes (elements without a shape) are left out of both.

With --screenshot, the first drawing's page is saved there (the README's
picture of a drawing in the page). On the first drawing an align then moves
an element: its delta is its box alone, and its lines are drawn where the
box went.

    canvas_against_ezdxf.py --host HOST --out OUT [--screenshot PNG] DRAWING.dxf...
"""

import base64
import io
import json
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "serve"))

from PIL import Image  # noqa: E402

import ezdxf_raster  # noqa: E402
from browser_test import Page, at_viewport, need_browser, start_browser, wait_frames  # noqa: E402
from serve_session import Failure, Server, arguments, check, main  # noqa: E402

# As for the pictures (pictures_against_ezdxf.py), for the whole canvas and
# element by element: type and line widths cost up to 0.15 on these
# drawings; a mapping error costs far more.
THRESHOLD = 0.80
ELEMENT_THRESHOLD = 0.50
# Pixels around a box the page draws its element's name and leader tick in.
NAME_ROW = 24


def canvas_of(page):
    """The plan canvas as a PIL image of the page's size, and the view."""
    view = page.js("return {cx: page.view.cx, cy: page.view.cy, k: page.view.k, "
                   "w: page.size[0], h: page.size[1]};")
    address = page.js("return document.getElementById('zh-plan').toDataURL('image/png');")
    image = Image.open(io.BytesIO(base64.b64decode(address.split(",", 1)[1]))).convert("RGB")
    size = (round(view["w"]), round(view["h"]))
    if image.size != size:
        image = image.resize(size)
    return image, view


def compare(page, server, drawing, out):
    driver = page.driver
    driver.get(server.address)
    page.wait("the page ready", lambda: "ready" in (page.text("#zh-status") or ""))
    state = server.state()
    elements = {e["id"]: e for e in state["elements"]}
    check(page.model("page.byId.size") == len(elements), "the page does not hold every element")
    check(any("shape" in e for e in elements.values()), f"{drawing}: no element has a shape")
    # The grid's dots are no part of the drawing.
    page.js("const grid = document.getElementById('zh-snap-grid'); if (grid.checked) grid.click();"
            "fit(); touch('plan');")
    # Drawn once no frame is pending and nothing waits to be drawn.
    page.wait("the plan drawn", lambda: page.js("return !!page.view && !page.frame && page.dirty.size === 0;"))
    image, view = canvas_of(page)
    size = image.size
    extent = (view["cx"] - size[0] / 2 / view["k"], view["cy"] - size[1] / 2 / view["k"],
              view["cx"] + size[0] / 2 / view["k"], view["cy"] + size[1] / 2 / view["k"])
    theirs_image, skipped = ezdxf_raster.render(drawing, extent, size)
    ours, ours_marked = ezdxf_raster.drawn(image), ezdxf_raster.marked(image)
    theirs = ezdxf_raster.drawn(theirs_image, ezdxf_raster.THEIRS_DARK)
    boxed = [e["box"] for e in elements.values() if "shape" not in e]
    failed = [elements[h]["box"] for _, h, _ in skipped if h in elements]
    ezdxf_raster.blank(boxed, extent, size, ours, ours_marked, theirs, pad=NAME_ROW)
    ezdxf_raster.blank(failed, extent, size, ours, ours_marked, theirs)
    os.makedirs(out, exist_ok=True)
    image.save(os.path.join(out, "canvas.png"))
    theirs_image.save(os.path.join(out, "ezdxf.png"))
    judged = {i: e["box"] for i, e in elements.items()
              if "shape" in e and i not in {h for _, h, _ in skipped} and all(isinstance(v, (int, float)) for v in e["box"])}
    shares = ezdxf_raster.element_overlaps(ours, ours_marked, theirs, judged, extent, size)
    worst = min(shares.items(), key=lambda item: item[1]) if shares else ("none", 1.0)
    return ezdxf_raster.overlap(ours, ours_marked, theirs), len(boxed), skipped, worst


def screenshot(page, path):
    """The page at 1366 x 768 (the plan about two thirds of the window), the
    plan fitted, one text selected (its box outlined): the README's picture
    of a drawing in the page."""
    page.js("document.activeElement && document.activeElement.blur(); page.pointer = null; touch('overlay');")
    try:
        at_viewport(page, 1366, 768)
        page.js("fit();")
        texts = [e["id"] for e in page.server.state()["elements"] if e["type"] == "text"]
        if texts:
            page.server.step({"select": texts[:1]})
            page.wait("the selection shown", lambda: page.js("return page.selected.size;") == 1)
        wait_frames(page)
        os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
        check(page.driver.save_screenshot(path), f"no screenshot written to {path}")
        print(f"screenshot: {path}")
    finally:
        at_viewport(page, None, None)


# The canvas extents [left, top, right, bottom] of what drawElement traces
# of an element's lines (through a path that only notes the points) and of
# its box, both of one view: a fitted view follows the window as it is laid
# out, so the two are read in one go.
TRACED = """
const e = page.byId.get(arguments[0]), extent = [Infinity, Infinity, -Infinity, -Infinity];
const take = (x, y) => { extent[0] = Math.min(extent[0], x); extent[1] = Math.min(extent[1], y);
                         extent[2] = Math.max(extent[2], x); extent[3] = Math.max(extent[3], y); };
const noted = {moveTo: take, lineTo: take, closePath() {}, rect() {}, arc() {}};
const ignored = {moveTo() {}, lineTo() {}, closePath() {}, rect() {}, arc() {}};
drawElement(e, (look) => look.startsWith('line') ? noted : ignored, () => {}, toScreen, page.view.k, true);
return [extent, [...toScreen(e.box[0], e.box[3]), ...toScreen(e.box[2], e.box[1])]];
"""


def moved(page, server):
    """An align moves a drawing's element away from where it was: the delta
    sends its box alone (the shape went once, with the element whole), and
    the page draws its lines where the box went, not where they were."""
    shaped = [e for e in server.state()["elements"]
              if e.get("shape") and e["shape"]["paths"] and not e["shape"]["texts"] and e["editable"]
              and all(isinstance(v, (int, float)) for v in e["box"]) and e["box"][2] > e["box"][0]]
    check(shaped, "no editable element with lines to move")
    e = max(shaped, key=lambda e: (e["box"][2] - e["box"][0]) * (e["box"][3] - e["box"][1]))
    box = e["box"]

    def inside(what):
        """The traced extent within the box on the canvas (a pixel and 5% of its size either way)."""
        extent, (left, top, right, bottom) = page.js(TRACED, e["id"])
        slack = 1 + 0.05 * max(right - left, bottom - top)
        check(extent[0] >= left - slack and extent[2] <= right + slack and extent[1] >= top - slack
              and extent[3] <= bottom + slack,
              f"{what}: {e['id']}'s lines are traced at {extent}, not in its box {[left, top, right, bottom]}")

    inside("before the move")
    server.step({"select": [e["id"]]})
    seen = len(server.stream().messages)
    # Anchor 4 (middle left) onto a vertical line two widths to the left.
    x = box[0] - 2 * (box[2] - box[0]) - 1
    for step in ({"menu": "Align..."}, {"click": {"dialog": "Align", "anchor": 4}},
                 {"click": {"dialog": "Align", "direction": "vertical"}}, {"point": [x, box[1]]},
                 {"lineEnd": [x, box[3] + 1]}):
        server.step(step)
    # The line's end taken, the module aligns: its named change in the stream, with the element's box.
    def aligned(state):
        applied = state["undo"]["entries"][:state["undo"]["done"] - state["undo"].get("from", 0)]
        return state["wait"] is None and applied and applied[-1]["title"] == "Align Vertical"
    server.wait_state("the align done", aligned)
    now = {a["id"]: a for a in server.state()["elements"]}[e["id"]]
    after = now["box"]
    # A snapshot after the move holds the shape as first sent: what the deltas built.
    check(now["shape"] == e["shape"], f"{e['id']}'s shape in a snapshot after the move is not the one first sent")
    check(abs(after[0] - x) < 1e-6 and after[1] == box[1], f"{e['id']} was not moved onto x = {x}: {after}")
    sent = [change for event, _, data in server.stream().messages[seen:] if event == "delta"
            for change in data.get("elements", []) if change["id"] == e["id"]]
    check(sent and all(sorted(change) == ["box", "id"] for change in sent),
          f"the move of {e['id']} was sent as {sent}, not as its box alone")
    page.wait(f"the box of {e['id']} in the page", lambda: page.model(f"page.byId.get('{e['id']}').box") == after)
    wait_frames(page)
    inside("after the move")


def test():
    args = arguments(__doc__, lambda parser: (parser.add_argument("--screenshot"),
                                              parser.add_argument("drawings", nargs="+")))
    need_browser()
    scratch = tempfile.mkdtemp(prefix="zarik-canvas-")
    driver = None
    figures, failed = {}, []
    try:
        driver = start_browser(os.path.join(scratch, "profile"), scratch, size="1366,768")
        for n, drawing in enumerate(args.drawings):
            name = os.path.splitext(os.path.basename(drawing))[0]
            with Server(args, name, scenario=os.path.abspath(drawing)) as server:
                page = Page(driver, server)
                (share, ours_in, theirs_in), boxed, skipped, worst = compare(page, server, drawing,
                                                                             os.path.join(args.out, name))
                if n == 0 and args.screenshot:
                    screenshot(page, args.screenshot)
                if n == 0:
                    moved(page, server)
                server.quit_and_check()
            figures[name] = {"overlap": round(share, 3), "canvas in ezdxf": round(ours_in, 3),
                             "ezdxf in canvas": round(theirs_in, 3), "boxed": boxed,
                             "worst element": [worst[0], round(worst[1], 3)],
                             "ezdxf cannot draw": [f"{k} {h}" for k, h, _ in skipped]}
            print(f"{name}: overlap {share:.3f} (canvas in ezdxf {ours_in:.3f}, ezdxf in canvas {theirs_in:.3f});"
                  f" the worst element {worst[0]} {worst[1]:.3f}" + (f"; {boxed} boxed" if boxed else ""))
            if share < THRESHOLD or worst[1] < ELEMENT_THRESHOLD:
                failed.append(name)
    finally:
        if driver is not None:
            try:
                driver.quit()
            except Exception:
                pass
        shutil.rmtree(scratch, ignore_errors=True)
    with open(os.path.join(args.out, "figures.json"), "w", encoding="utf-8") as f:
        json.dump({"threshold": THRESHOLD, "tolerance": ezdxf_raster.TOLERANCE, "drawings": figures}, f, indent=1)
    if failed:
        raise Failure(f"below {THRESHOLD}: {', '.join(failed)} (pictures in {args.out})")


if __name__ == "__main__":
    main(test)
