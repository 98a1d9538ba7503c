"""The page of zarik-host serve on generated plans of many elements, in headless
Chromium: how long serve takes to be ready (from its start to its address
printed), how long the page takes to load (navigation to the first frame that
shows the plan) and, for a menu pick (To Uppercase on five texts), a selection
(a click on an element), a point (the align's first point picked on the
canvas), the align's line end (typed), and the whole floor's commands (Ctrl+A
selecting every element, To Uppercase on all of them, Ctrl+Z undoing it), the
time from the action to the frame drawn after the host's answer is applied,
measured in the page with its own clock; the server's peak memory, and its
memory after a session of five times (select all, uppercase all, undo) and 25
aligns of the five texts. Written as a table and as JSON.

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


def memory_kib(pid, field):
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def peak_memory_kib(pid):
    return memory_kib(pid, "VmHWM")


# A key pressed on the plan, as the user presses it there.
KEY = """
$('zh-overlay').focus();
document.activeElement.dispatchEvent(new KeyboardEvent('keydown', {key: %r, ctrlKey: true, bubbles: true}));
"""


def last_text(count):
    """The id and the text of the plan's last text."""
    last = max(i for i in range(count) if i % 3 != 2)
    return f"e{last}", f"Room {last}"


def whole_floor(driver, count, figures):
    """Ctrl+A, then To Uppercase on every element, then Ctrl+Z: each from the key to the frame drawn."""
    id, text = last_text(count)
    entries = driver.execute_script("return page.s.undo.entries.length")
    figures["select_all_ms"], figures["select_all_page_ms"] = measure(
        driver, KEY % "a", f"page.s.selection.length === {count} && page.selected.size === {count}")
    figures["upper_all_ms"], figures["upper_all_page_ms"] = measure(
        driver, "document.querySelector(\"#zh-menu button[data-item-text='To Uppercase']\").click();",
        f"page.s.undo.entries.length === {entries + 1} && page.byId.get('{id}').text === '{text.upper()}'")
    figures["undo_all_ms"], figures["undo_all_page_ms"] = measure(
        driver, KEY % "z",
        f"page.s.undo.done === {entries} && page.byId.get('{id}').text === '{text}'")


def taken(driver):
    return driver.execute_script("return page.s.taken.length")


def session_memory(driver, server, count, figures):
    """The rest of five times (select all, uppercase all, undo) and 25 aligns of the five texts in all; the
    server's memory after it."""
    id, text = last_text(count)
    for _ in range(4):
        for action, effect in ((KEY % "a", f"page.s.selection.length === {count}"),
                               ("step({menu: 'To Uppercase'});", f"page.byId.get('{id}').text === '{text.upper()}'"),
                               (KEY % "z", f"page.byId.get('{id}').text === '{text}'")):
            measure(driver, action, effect)
    first = plan(count)["selection"]
    driver.execute_script(f"step({{select: {json.dumps(first)}}});")
    wait_for("the five selected", lambda: driver.execute_script("return page.s.selection.length") == 5, 60)
    for i in range(24):
        done = driver.execute_script("return page.s.undo.done")
        measure(driver, "step({click: {dialog: 'Align', item: 10}});", "waitKind() === 'point'")
        measure(driver, f"step({{point: [{-50 - i}, 0]}});", "waitKind() === 'line'")
        measure(driver, f"step({{lineEnd: [{-40 - i}, 500]}});", f"waitKind() === null && page.s.undo.done === {done + 1}")
    figures["session_rss_mib"] = round((memory_kib(server.process.pid, "VmRSS") or 0) / 1024, 1)
    figures["session_peak_mib"] = round((peak_memory_kib(server.process.pid) or 0) / 1024, 1)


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
        figures["ready_s"] = round(server.ready_seconds, 2)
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
            whole_floor(driver, count, figures)
            session_memory(driver, server, count, figures)
        finally:
            if driver is not None:
                driver.quit()
    return figures


# Each action's time, and in brackets the page's part of it: from the host's answer heard to the frame drawn.
COLUMNS = [("elements", "elements"), ("ready_s", "ready s"), ("load_ms", "load ms"), ("menu_ms", "menu pick ms"), ("menu_page_ms", "(page)"),
           ("select_ms", "selection ms"), ("select_page_ms", "(page)"), ("point_ms", "point ms"),
           ("point_page_ms", "(page)"), ("align_ms", "align ms"), ("align_page_ms", "(page)"),
           ("select_all_ms", "select all ms"), ("select_all_page_ms", "(page)"),
           ("upper_all_ms", "uppercase all ms"), ("upper_all_page_ms", "(page)"),
           ("undo_all_ms", "undo all ms"), ("undo_all_page_ms", "(page)"),
           ("server_peak_mib", "server peak MiB"), ("session_rss_mib", "after session MiB"),
           ("session_peak_mib", "(peak)")]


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
