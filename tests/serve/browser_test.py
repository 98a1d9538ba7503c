"""zarik-host serve's page in a real headless browser, on the built-in sample
plan: a case change from the page's menu, an align from the palette with its
two points clicked in the plan, a tooltip, the screenshot for the README,
Save (the downloaded file replayed green) and Quit."""

import glob
import json
import os
import shutil
import tempfile
import time

from serve_session import Failure, Server, arguments, check, dialog, elements, main, replay, wait_for

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PROMPT = "Enter First Point on the align line."
SELECTED = ["t1", "t2", "t3", "l1", "l2"]
WAIT = 20  # seconds for anything the page shows


def need_browser():
    missing = []
    try:
        import selenium  # noqa: F401
    except ImportError:
        missing.append("python3-selenium (no selenium module in this Python)")
    if not os.access(CHROMIUM, os.X_OK):
        missing.append(f"chromium (no {CHROMIUM})")
    if not os.access(CHROMEDRIVER, os.X_OK):
        missing.append(f"chromium-driver (no {CHROMEDRIVER})")
    if missing:
        raise Failure("the browser test needs the Debian packages " + ", ".join(missing)
                      + ": scripts/install-deps.sh installs them")


def start_browser(profile, downloads):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1600,1000", f"--user-data-dir={profile}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {
        "download.default_directory": downloads,
        "download.prompt_for_download": False,
        "download.directory_upgrade": True,
        "safebrowsing.enabled": False,
    })
    # The driver's path is given: nothing is looked up or downloaded.
    service = Service(executable_path=CHROMEDRIVER, log_path=os.devnull)
    driver = webdriver.Chrome(service=service, options=options)
    driver.set_page_load_timeout(WAIT)
    driver.set_script_timeout(WAIT)
    driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    return driver


class Page:
    def __init__(self, driver, server):
        self.driver = driver
        self.server = server

    def find(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_elements(By.CSS_SELECTOR, css)

    def one(self, css, what=None, timeout=WAIT):
        """The first element matching css, once it is there and shown."""
        def shown():
            for element in self.find(css):
                try:
                    if element.is_displayed():
                        return element
                except Exception:
                    pass
            return None
        return wait_for(what or css, shown, timeout)

    def text(self, css):
        found = self.find(css)
        return found[0].text if found else None

    def wait(self, what, predicate, timeout=WAIT):
        """Waits for the page (predicate of nothing); failures name what."""
        def safe():
            try:
                return predicate()
            except Exception as error:  # an element replaced while read
                if "stale" in type(error).__name__.lower():
                    return None
                raise
        try:
            return wait_for(what, safe, timeout, interval=0.1)
        except Failure as failure:
            raise Failure(f"{failure} (status {self.text('#zh-status')!r}, prompt {self.text('#zh-prompt')!r}, "
                          f"refused {self.text('#zh-refused')!r})")

    def row(self, id):
        """The #zh-elements row of an element: its cells' texts."""
        cells = {}
        for name in ("id", "type", "text", "box"):
            found = self.find(f"#zh-elements tr[data-element='{id}'] td.{name}")
            cells[name] = found[0].text if found else None
        return cells

    def svg_text(self, id):
        return self.driver.execute_script(
            "const g = document.querySelector('#zh-plan svg g[id=\"' + arguments[0] + '\"]');"
            "return g ? g.textContent : null;", id)

    def act(self, css, what, action):
        """action(element) on the element css finds once it is shown and enabled,
        found again when the page re-rendered it in between."""
        from selenium.common.exceptions import StaleElementReferenceException

        def done():
            element = self.one(css, what)
            try:
                if not element.is_enabled():
                    return False
                action(element)
                return True
            except StaleElementReferenceException:
                return False
        self.wait(what, done)

    def click(self, css, what):
        self.act(css, what, lambda element: element.click())

    def hover(self, css, what):
        from selenium.webdriver.common.action_chains import ActionChains
        self.act(css, what, lambda element: ActionChains(self.driver).move_to_element(element).perform())

    def menu(self, text):
        self.click(f"#zh-menu button[data-item-text='{text}']", f"the menu item {text!r}")

    def plan_point(self, frame, x, y):
        """The offset from the plan picture's centre (what ActionChains takes) of
        plan point (x, y): picture coordinates from the frame, then the SVG's own
        transformation to the screen."""
        px = frame["margin"] + (x - frame["xMin"]) * frame["scale"]
        py = frame["height"] - frame["margin"] - (y - frame["yMin"]) * frame["scale"]
        return self.driver.execute_script(
            "const svg = document.querySelector('#zh-plan svg');"
            "const p = svg.createSVGPoint(); p.x = arguments[0]; p.y = arguments[1];"
            "const q = p.matrixTransform(svg.getScreenCTM());"
            "const r = svg.getBoundingClientRect();"
            # WebDriver's offsets are from the centre of the part in view.
            "const left = Math.max(r.left, 0), right = Math.min(r.right, window.innerWidth);"
            "const top = Math.max(r.top, 0), bottom = Math.min(r.bottom, window.innerHeight);"
            "return [q.x - (left + right) / 2, q.y - (top + bottom) / 2, svg.getScreenCTM().a];",
            px, py)

    def at_plan(self, frame, x, y, click):
        from selenium.webdriver.common.action_chains import ActionChains

        def move(svg):
            dx, dy, _ = self.plan_point(frame, x, y)
            chain = ActionChains(self.driver).move_to_element_with_offset(svg, int(round(dx)), int(round(dy)))
            (chain.click() if click else chain).perform()
        self.act("#zh-plan svg", f"the plan picture at ({x}, {y})", move)

    def band_from_to(self, frame, start, end):
        """Whether the plan shows a line from plan point start to about plan
        point end (the rubber band from the first point to the pointer)."""
        def picture(x, y):
            return (frame["margin"] + (x - frame["xMin"]) * frame["scale"],
                    frame["height"] - frame["margin"] - (y - frame["yMin"]) * frame["scale"])
        lines = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#zh-plan svg line')).map(l =>"
            "  ['x1', 'y1', 'x2', 'y2'].map(a => parseFloat(l.getAttribute(a))));")
        (ax, ay), (bx, by) = picture(*start), picture(*end)
        return any(abs(x1 - ax) < 1 and abs(y1 - ay) < 1 and abs(x2 - bx) < 3 and abs(y2 - by) < 3
                   for x1, y1, x2, y2 in lines)


def box_numbers(text):
    return [float(part) for part in text.split(",")]


def case_change(page, server):
    before = elements(server.state())
    page.menu("To Uppercase")
    for id in SELECTED:
        upper = before[id]["text"].upper()
        page.wait(f"the text of {id} uppercase in the table", lambda: page.row(id)["text"] == upper)
        page.wait(f"the text of {id} uppercase in the plan", lambda: upper in (page.svg_text(id) or ""))
    check(page.row("a1")["text"] == before["a1"]["text"], "the case change reached a1, which is not selected")
    state = server.state()
    check(state["undo"] and state["undo"][-1]["title"] == "To Uppercase", f"the undo history: {state['undo']}")
    page.wait("the change in the undo pane", lambda: "To Uppercase" in (page.text("#zh-undo") or ""))


def palette(page, server):
    page.menu("Align...")
    page.one("#zh-dialogs div.dialog[data-title='Align']", "the Align palette")
    page.wait("the palette's picture", lambda: page.driver.execute_script(
        "const img = document.querySelector(\"#zh-dialogs div.dialog[data-title='Align'] img\");"
        "return img && img.complete && img.naturalWidth > 0;"))
    state = server.wait_state("the palette open", lambda s: any(d["title"] == "Align" for d in s["dialogs"]))
    align = dialog(state, "Align")
    shown = page.find("#zh-dialogs div.dialog[data-title='Align'] div.item")
    visible = sorted(item["item"] for item in align["items"] if item["visible"])
    check(sorted(int(element.get_attribute("data-item")) for element in shown) == visible,
          f"the palette's items on the page are not its visible items {visible}")
    return align


def tooltip(page, align):
    item = [item for item in align["items"] if item["tooltip"] and item["enabled"] and item["visible"]][0]
    page.hover(f"#zh-dialogs div.dialog[data-title='Align'] div.item[data-item='{item['item']}']",
               f"item {item['item']} of the palette")
    page.wait(f"the tooltip {item['tooltip']!r}", lambda: page.text("#zh-tooltip") == item["tooltip"]
              and page.find("#zh-tooltip")[0].is_displayed())


def click_item(page, number):
    page.click(f"#zh-dialogs div.dialog[data-title='Align'] div.item[data-item='{number}']",
               f"item {number} of the palette")


def align(page, server, screenshot):
    """Anchor 4 (middle left), vertical, on a slanted line clicked in the plan:
    every selected editable element moves in x only, its anchor onto the line."""
    align_dialog = palette(page, server)
    tooltip(page, align_dialog)
    before = server.state()
    frame = before["plan"]["frame"]
    boxes_before = {id: e["box"] for id, e in elements(before).items()}

    click_item(page, 4)
    server.wait_state("the anchor taken", lambda s: len(s["steps"]) == len(before["steps"]) + 1)
    click_item(page, 10)
    page.wait("the first point's prompt", lambda: page.text("#zh-prompt") == PROMPT)
    state = server.wait_state("the point asked", lambda s: s["wait"] is not None)
    check(state["wait"]["kind"] == "point" and state["wait"]["prompt"] == PROMPT, f"the wait: {state['wait']}")
    check(state["steps"][-2:] == [{"number": len(before["steps"]) + 1, "step": {"click": {"dialog": "Align", "item": 4}}},
                                  {"number": len(before["steps"]) + 2, "step": {"click": {"dialog": "Align", "item": 10}}}],
          f"the palette clicks taken as {state['steps'][-2:]}")

    page.at_plan(frame, 280, 20, click=True)
    state = server.wait_state("the line asked", lambda s: s["wait"] and s["wait"]["kind"] == "line")
    first = state["steps"][-1]["step"]["point"]
    _, _, pixels = page.plan_point(frame, 0, 0)
    slack = 2.0 / (frame["scale"] * pixels)  # two screen pixels in plan units
    check(abs(first[0] - 280) <= slack and abs(first[1] - 20) <= slack,
          f"the first point clicked at plan (280, 20) was taken as {first}")
    page.at_plan(frame, 300, 340, click=False)
    page.wait("the rubber band from the first point to the pointer",
              lambda: page.band_from_to(frame, first, (300, 340)))
    page.at_plan(frame, 300, 340, click=True)
    state = server.wait_state("the align done", lambda s: s["wait"] is None and s["undo"][-1]["title"] == "Align Vertical")
    end = state["steps"][-1]["step"]["lineEnd"]
    check(abs(end[0] - 300) <= slack and abs(end[1] - 340) <= slack,
          f"the line end clicked at plan (300, 340) was taken as {end}")

    moves = {change["id"]: change["moved"] for change in state["undo"][-1]["changes"]}
    check(set(moves) == set(SELECTED), f"the align moved {sorted(moves)}, not {SELECTED}")
    after = elements(state)
    for id, element in after.items():
        dx, dy = moves.get(id, (0, 0))
        old = boxes_before[id]
        expected = [old[0] + dx, old[1] + dy, old[2] + dx, old[3] + dy]
        check(all(abs(a - b) < 1e-9 for a, b in zip(element["box"], expected)),
              f"{id}: the host's box is {element['box']}, the undo history says {expected}")
        if id in moves:
            check(dy == 0 and dx != 0, f"{id}: a vertical align moved it by {moves[id]}")
            # Its anchor (middle of the left side) is on the line now.
            x, y = element["box"][0], (element["box"][1] + element["box"][3]) / 2
            on_line = first[0] + (end[0] - first[0]) * (y - first[1]) / (end[1] - first[1])
            check(abs(x - on_line) < 1e-6, f"{id}: its anchor ({x}, {y}) is not on the line {first} - {end}")
        # The page shows the host's boxes, in the table and in the plan.
        page.wait(f"the box of {id} in the table", lambda: all(
            abs(a - b) <= 0.006 for a, b in zip(box_numbers(page.row(id)["box"] or "0,0,0,0"), element["box"])))
    try:
        page.wait("the plan picture at the host's boxes", lambda: not svg_mismatches(page, state))
    except Failure as failure:
        raise Failure(f"{failure}: " + "; ".join(svg_mismatches(page, state)))
    check("Align Vertical" in page.text("#zh-undo"), "the undo pane does not show the align")
    # The trace pane, grown piece by piece, holds the module's whole trace.
    trace = server.state()["trace"]["text"]
    page.wait("the whole trace in the trace pane", lambda: page.driver.execute_script(
        "return document.getElementById('zh-trace').textContent;") == trace)

    if screenshot:
        os.makedirs(os.path.dirname(screenshot), exist_ok=True)
        page.driver.execute_script("document.activeElement && document.activeElement.blur();")
        check(page.driver.save_screenshot(screenshot), f"no screenshot written to {screenshot}")
        print(f"screenshot: {screenshot}")


def svg_mismatches(page, state):
    """Elements whose group in the page's plan does not stand where the host's
    plan has them now: the left edge of its outline, in picture units of the
    frame, at its box's left."""
    frame = state["plan"]["frame"]
    wrong = []
    for element in state["plan"]["elements"]:
        left = page.driver.execute_script(
            "const rects = document.querySelectorAll('#zh-plan svg g[id=\"' + arguments[0] + '\"] > rect');"
            "return rects.length ? Math.min(...Array.from(rects).map(r => r.getBBox().x)) : null;", element["id"])
        expected = frame["margin"] + (element["box"][0] - frame["xMin"]) * frame["scale"]
        if left is None or abs(left - expected) >= 0.02:
            wrong.append(f"{element['id']} at {left}, its box at {expected:.2f}")
    return wrong


def save(page, server, args, downloads):
    page.click("#zh-save", "Save")
    path = os.path.join(downloads, "sample-session.json")
    page.wait("the saved file downloaded", lambda: os.path.isfile(path)
              and not glob.glob(os.path.join(downloads, "*.crdownload")), timeout=30)
    with open(path) as file:
        saved = json.load(file)
    taken = [entry["step"] for entry in server.state()["steps"]]
    actions = [step for step in saved["steps"] if "expect" not in step]
    check(actions == taken, f"the downloaded file's steps {actions} are not the steps taken {taken}")
    kept = os.path.join(args.out, "sample-session.json")
    shutil.copyfile(path, kept)
    replay(args, kept, "browser")


def quit(page, server):
    page.click("#zh-quit", "Quit")
    server.wait_exit(0, timeout=20)
    page.wait("the page says ended", lambda: "ended" in (page.text("#zh-status") or ""))


def test():
    args = arguments(__doc__, lambda parser: parser.add_argument("--screenshot", help="the README's picture"))
    need_browser()
    scratch = tempfile.mkdtemp(prefix="zarik-serve-browser-")
    profile = os.path.join(scratch, "profile")
    downloads = os.path.join(scratch, "downloads")
    os.makedirs(downloads)
    driver = None
    try:
        with Server(args, "browser") as server:
            state = server.state()
            check(state["scenario"] == "sample" and state["plan"]["selection"] == SELECTED,
                  f"the sample plan: scenario {state['scenario']!r}, selection {state['plan']['selection']}")
            started = time.monotonic()
            driver = start_browser(profile, downloads)
            print(f"browser started in {time.monotonic() - started:.1f} s")
            page = Page(driver, server)
            driver.get(server.address)
            page.wait("the page ready", lambda: "ready" in (page.text("#zh-status") or ""))
            for id in state["plan"]["selection"]:
                check(page.row(id)["id"] == id, f"the table has no row for {id}")
            for phase, run in (("the case change", lambda: case_change(page, server)),
                               ("the align", lambda: align(page, server, args.screenshot)),
                               ("Save and the replays", lambda: save(page, server, args, downloads)),
                               ("Quit", lambda: quit(page, server))):
                started = time.monotonic()
                run()
                print(f"{phase}: {time.monotonic() - started:.1f} s")
                if phase.startswith("Save"):
                    problems = server.state()["problems"]
                    check(problems == [], f"problems: {problems}")
    finally:
        if driver is not None:
            try:
                driver.quit()
            except Exception:
                pass
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main(test)
