"""The page of zarik-host serve on generated plans of many elements, in headless
Chromium: how long the page takes to load (navigation to the first frame that
shows the plan) and, for a menu pick (To Uppercase on five texts), a selection
(a click on an element), a point (the align's first point picked on the
canvas) and the align's line end (typed), the time from the action to the
frame drawn after the host's answer is applied, measured in the page with its
own clock; and the server's peak memory. Written as a table and as JSON.

    page_bench.py --host build/linux-x86/bin/zarik-host --json build/page-bench.json [--sizes 1000,10000,100000]
"""

import argparse
import json
import math
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser_test import need_browser, start_browser  # noqa: E402
from serve_session import Server, wait_for  # noqa: E402

# Runs in the page: performs the action, answers the milliseconds from it to the end of the first frame drawn
# once the page's model shows its effect.
MEASURE = """
const [action, effect, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
const holds = new Function('return (' + effect + ');');
const t0 = performance.now();
const tick = () => {
  if (!holds()) return void page.afterFrame.push(tick);
  const now = performance.now();
  done([now - t0, now - page.heardAt]);
};
page.afterFrame.push(tick);
new Function(action)();
setTimeout(() => done(null), 60000);
"""

# A pointer press and release on the plan at plan point (x, y), as the user's click there.
CLICK = """
const [sx, sy] = toScreen(%r, %r), canvas = $('zh-overlay'), r = canvas.getBoundingClientRect();
for (const type of ['pointerdown', 'pointerup'])
  canvas.dispatchEvent(new PointerEvent(type, {bubbles: true, button: 0, pointerId: 1, isPrimary: true,
    clientX: r.left + sx, clientY: r.top + sy}));
"""


def plan(count):
    """Rows of texts, labels and walls; the first five texts selected."""
    side = math.ceil(math.sqrt(count))
    elements = []
    for i in range(count):
        x, y = (i % side) * 300, (i // side) * 100
        kind = ("text", "label", "wall")[i % 3]
        element = {"id": f"e{i}", "type": kind, "box": [x, y, x + 200, y + 30]}
        if kind != "wall":
            element["text"] = f"Room {i}"
        elements.append(element)
    texts = [e["id"] for e in elements if e["type"] == "text"][:5]
    return {"description": f"a generated plan of {count} elements", "plan": elements, "selection": texts, "steps": []}


def peak_memory_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def measure(driver, action, effect, timeout=120):
    driver.set_script_timeout(timeout)
    value = driver.execute_async_script(MEASURE, action, effect)
    if value is None:
        return None, None
    return round(value[0], 1), round(value[1], 1)


def run_size(args, count, scratch):
    scenario = os.path.join(scratch, f"plan-{count}.json")
    with open(scenario, "w") as file:
        json.dump(plan(count), file)
    server_args = argparse.Namespace(host=args.host, module=args.module, out=scratch, serve_windows=False,
                                     windows_host=None, wine_run=None, wine_prefix=None)
    figures = {"elements": count}
    driver = None
    with Server(server_args, f"bench-{count}", scenario, start_timeout=120) as server:
        try:
            driver = start_browser(os.path.join(scratch, f"profile-{count}"), scratch)
            driver.set_page_load_timeout(300)
            driver.get(server.address)
            wait_for("the page loaded", lambda: driver.execute_script("return page.loadedAt"), 300, 0.05)
            figures["load_ms"] = round(driver.execute_script("return page.loadedAt"), 1)
            first = plan(count)["selection"]
            figures["menu_ms"], figures["menu_page_ms"] = measure(
                driver, "document.querySelector(\"#zh-menu button[data-item-text='To Uppercase']\").click();",
                f"page.byId.get('{first[0]}').text === 'ROOM 0' && page.s.undo.entries.length === 1")
            # A click on an element of the first rows selects it alone.
            figures["select_ms"], figures["select_page_ms"] = measure(
                driver, CLICK % (100.0, 115.0), "page.s.selection.length === 1")
            driver.execute_script(f"step({{select: {json.dumps(first)}}});")
            wait_for("the five selected", lambda: driver.execute_script("return page.s.selection.length") == 5, 60)
            driver.execute_script("step({menu: 'Align...'});")
            wait_for("the palette", lambda: driver.execute_script(
                "return page.s.dialogs.some((d) => d.title === 'Align' && !d.busy)"), 60)
            driver.execute_script("step({click: {dialog: 'Align', item: 4}}); step({click: {dialog: 'Align', item: 10}});")
            wait_for("the point asked", lambda: driver.execute_script("return waitKind() === 'point'"), 60)
            figures["point_ms"], figures["point_page_ms"] = measure(driver, CLICK % (-50.0, 0.0), "waitKind() === 'line'")
            figures["align_ms"], figures["align_page_ms"] = measure(
                driver, "const c = $('zh-command'); c.value = '-40, 500';"
                        "c.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));",
                "waitKind() === null && page.marked.size === 5")
            figures["server_peak_mib"] = round((peak_memory_kib(server.process.pid) or 0) / 1024, 1)
        finally:
            if driver is not None:
                driver.quit()
    return figures


# Each action's time, and in brackets the page's part of it: from the host's answer heard to the frame drawn.
COLUMNS = [("elements", "elements"), ("load_ms", "load ms"), ("menu_ms", "menu pick ms"), ("menu_page_ms", "(page)"),
           ("select_ms", "selection ms"), ("select_page_ms", "(page)"), ("point_ms", "point ms"),
           ("point_page_ms", "(page)"), ("align_ms", "align ms"), ("align_page_ms", "(page)"),
           ("server_peak_mib", "server peak MiB")]


def table(rows):
    widths = [max(len(title), *(len(str(row.get(key))) for row in rows)) for key, title in COLUMNS]
    lines = ["  ".join(title.rjust(width) for (_, title), width in zip(COLUMNS, widths))]
    for row in rows:
        lines.append("  ".join(str(row.get(key)).rjust(width) for (key, _), width in zip(COLUMNS, widths)))
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--host", required=True, help="the Linux zarik-host")
    parser.add_argument("--module", help="the module to load (default: the one beside the host)")
    parser.add_argument("--json", required=True, help="where to write the figures")
    parser.add_argument("--sizes", default="1000,10000,100000", help="plan sizes, comma-separated")
    args = parser.parse_args()
    need_browser()
    scratch = tempfile.mkdtemp(prefix="zarik-page-bench-")
    rows = []
    try:
        for size in (int(part) for part in args.sizes.split(",")):
            started = time.monotonic()
            rows.append(run_size(args, size, scratch))
            print(f"{size} elements: {time.monotonic() - started:.0f} s", file=sys.stderr)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(table(rows))
    os.makedirs(os.path.dirname(os.path.abspath(args.json)), exist_ok=True)
    with open(args.json, "w") as file:
        json.dump({"page": rows}, file, indent=1)
    print(f"page figures: {args.json}")


if __name__ == "__main__":
    main()
