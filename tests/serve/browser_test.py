"""zarik-host serve's page in a real headless browser, on the built-in sample
plan, worked as a CAD user works it: a case change from the menu, repeated by
Enter and Space on the empty command line and by a right click on the plan
(the browser's menu kept off it), the About box, the fit at load the same as
Fit, zoom, pan and fit (Home, a double click of the middle button) that leave
the plan as it is, Ctrl+A and a window selection (steps that name no
element), clicks and shift-clicks, an align from the palette with its anchor
chosen by the keyboard, its prompt beside the pointer, its first point
snapped to a corner on the canvas and its end typed on the command line,
Escape, an alert (the line's end typed in polar form), undo and redo (when
the host takes them), a second tab watching and taking over, a reload that
keeps driving, the panes folded, resized and hidden, a narrow window with
Save and Quit in reach, the README's screenshots at 1366x768 (the plan most
of the window) and 800 pixels wide, Save (the downloaded file replayed
green) and Quit; then, on a server of its own that is killed, the page
saying that the host has gone, its actions disabled."""

import glob
import json
import os
import shutil
import signal
import tempfile
import time

from serve_session import Failure, Server, arguments, check, main, replay, wait_for

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
PROMPT = "Enter First Point on the align line."
LINE_PROMPT = "Complete align line."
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


def start_browser(profile, downloads, size="1600,1000"):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                 "--disable-backgrounding-occluded-windows", f"--window-size={size}", f"--user-data-dir={profile}"):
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


def host_elements(state):
    return {e["id"]: e for e in state["elements"]}


def host_selection(state):
    return state["selection"]


def host_taken(state):
    return [entry["step"] for entry in state["taken"]]


def host_undo(state):
    """(applied, all) named changes."""
    return state["undo"]["entries"][:state["undo"]["done"]], state["undo"]["entries"]


class Page:
    def __init__(self, driver, server):
        self.driver = driver
        self.server = server

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def find(self, css):
        from selenium.webdriver.common.by import By
        return self.driver.find_elements(By.CSS_SELECTOR, css)

    def text(self, css):
        """The shown text of the first element matching css ('' when it is hidden, None when there is none), read in
        one script: the panes replace their rows at every refresh, so an element found first and read after could
        be gone by then."""
        return self.js("const e = document.querySelector(arguments[0]);"
                       "if (!e) return null;"
                       "return e.getClientRects().length && getComputedStyle(e).visibility !== 'hidden'"
                       " ? e.innerText.trim() : '';", css)

    def texts(self, css):
        """The shown texts of every element matching css, read in one script."""
        return self.js("return [...document.querySelectorAll(arguments[0])].map((e) => e.innerText.trim());", css)

    def act(self, css, what, action):
        """Finds the first shown element matching css and acts on it, again if the page replaced it meanwhile."""
        def done():
            for element in self.find(css):
                if element.is_displayed():
                    action(element)
                    return True
            return False
        self.wait(what, done)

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
            return wait_for(what, safe, timeout, interval=0.05)
        except Failure as failure:
            raise Failure(f"{failure} (status {self.text('#zh-status')!r}, prompt {self.text('#zh-prompt')!r}, "
                          f"refused {self.text('#zh-refused')!r})")

    def host(self, what, predicate, timeout=WAIT):
        """Waits until the host's state answers predicate, and then until the page has been sent that state (its
        version), so that what the test does next acts on a page that knows it: the page builds a shift-click's
        selection, a typed point's kind and an undo's turn from its own copy of the state. Answers the state."""
        found = []

        def holds():
            state = self.server.state()
            if predicate(state):
                found.append(state)
                return True
            return False
        wait_for(what, holds, timeout, interval=0.1)
        version = found[0]["version"]
        self.wait(f"the page at the host's state of {what}",
                  lambda: (self.model("page.s && page.s.version") or 0) >= version, timeout)
        return found[0]

    def click(self, css, what):
        def done():
            for element in self.find(css):
                if element.is_displayed() and element.is_enabled():
                    element.click()
                    return True
            return False
        self.wait(what, done)

    def menu(self, text):
        self.click(f"#zh-menu button[data-item-text='{text}']", f"the menu item {text!r}")

    def model(self, expression):
        """A value of the page's model (app.js's `page`)."""
        return self.js(f"return {expression};")

    def view(self):
        return self.model("page.view && [page.view.cx, page.view.cy, page.view.k]")

    def offset(self, x, y):
        """The offset of plan point (x, y) from the canvas's centre, in CSS pixels (what ActionChains takes)."""
        return self.js("const [sx, sy] = toScreen(arguments[0], arguments[1]);"
                       "return [sx - page.size[0] / 2, sy - page.size[1] / 2];", x, y)

    def pointer_to(self, x, y, pixels=(0, 0)):
        from selenium.webdriver.common.action_chains import ActionChains
        dx, dy = self.offset(x, y)
        canvas = self.find("#zh-overlay")[0]
        return ActionChains(self.driver).move_to_element_with_offset(
            canvas, int(round(dx + pixels[0])), int(round(dy + pixels[1])))

    def pane_has(self, id, text):
        """Whether the pane shows the text in one of its rows, scrolled through from its top."""
        height, client = self.js(f"const b = $('{id}'); return [b.scrollHeight, b.clientHeight];")
        for top in range(0, max(height, 1), max(client - 18, 18)):
            self.js(f"$('{id}').scrollTop = {top}; touch('{id}');")
            time.sleep(0.05)
            if text in (self.text(f"#{id}") or ""):
                return True
        return False

    def row(self, id):
        """The elements pane's row of an element, scrolled into view: its cells' texts, all read in one script."""
        self.js("const i = [...page.byId.keys()].indexOf(arguments[0]), box = $('zh-elements');"
                "box.scrollTop = i * ROW; touch('zh-elements');", id)
        return self.wait(f"the row of {id}", lambda: self.js(
            "const row = document.querySelector(`#zh-elements .row[data-element='${arguments[0]}']`);"
            "return row && Object.fromEntries(['id', 'type', 'text', 'box'].map("
            "(name) => [name, row.querySelector('.' + name).innerText.trim()]));", id))


def case_change(page):
    before = host_elements(page.server.state())
    view = page.view()
    page.menu("To Uppercase")
    for id in SELECTED:
        upper = before[id]["text"].upper()
        page.wait(f"the text of {id} uppercase in the page", lambda: page.model(f"page.byId.get('{id}').text") == upper)
    # The pane shows the new texts at its next refresh, a frame after the model has them.
    page.wait("the elements pane showing t1's new text", lambda: page.row("t1")["text"] == before["t1"]["text"].upper())
    check(page.row("a1")["text"] == before["a1"]["text"], "the case change reached a1, which is not selected")
    applied, _ = host_undo(page.server.state())
    check(applied and applied[-1]["title"] == "To Uppercase", f"the undo history: {applied}")
    page.wait("the change in the undo pane", lambda: page.pane_has("zh-undo", "To Uppercase"))
    check(page.view() == view, f"the view changed by itself with the command: {view} -> {page.view()}")


def about(page):
    """The About box: a modal dialog over the cover, the plan taking no clicks; its close box closes it."""
    page.menu("About Zarik Solutions")
    page.wait("the About box over the cover", lambda: page.find("#zh-dialogs .modals .dialog img")
              and page.find("#zh-cover")[0].is_displayed())
    check(all(not b.is_enabled() for b in page.find("#zh-menu button")), "the menu takes picks while a modal dialog runs")
    page.click("#zh-dialogs .modals .dialog .close-box", "the About box's close box")
    page.host("the About box closed", lambda s: s["wait"] is None and not s["dialogs"])
    page.wait("the cover gone", lambda: not page.find("#zh-cover")[0].is_displayed())


def zoom_pan_fit(page):
    """The wheel zooms about the pointer, space-drag pans, Home fits; the plan stays as it is."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.actions.wheel_input import ScrollOrigin
    from selenium.webdriver.common.keys import Keys
    boxes = {id: e["box"] for id, e in host_elements(page.server.state()).items()}
    page.js("document.activeElement && document.activeElement.blur();")
    fitted = page.view()
    canvas = page.find("#zh-overlay")[0]
    dx, dy = page.offset(110, 115)
    ActionChains(page.driver).scroll_from_origin(ScrollOrigin.from_element(canvas, int(dx), int(dy)), 0, -300).perform()
    page.wait("the view zoomed in", lambda: page.view()[2] > fitted[2] * 1.2)
    at = page.offset(110, 115)
    check(abs(at[0] - dx) < 2 and abs(at[1] - dy) < 2, f"the zoom moved the point under the pointer: {dx, dy} -> {at}")
    zoomed = page.view()
    page.pointer_to(300, 200).key_down(Keys.SPACE).click_and_hold().move_by_offset(60, -40).release() \
        .key_up(Keys.SPACE).perform()
    page.wait("the view panned", lambda: page.view()[:2] != zoomed[:2])
    panned = page.view()
    check(abs(panned[2] - zoomed[2]) < 1e-12, "the pan changed the scale")
    check(abs((zoomed[0] - panned[0]) * zoomed[2] - 60) < 2 and abs((zoomed[1] - panned[1]) * zoomed[2] - 40) < 2,
          f"the pan by (60, -40) pixels moved the view from {zoomed} to {panned}")
    canvas.send_keys(Keys.HOME)
    page.wait("Home fits the plan again", lambda: all(abs(a - b) < 1e-9 * max(1, abs(b)) for a, b in zip(page.view(), fitted)))
    ActionChains(page.driver).scroll_from_origin(ScrollOrigin.from_element(canvas, int(dx), int(dy)), 0, -300).perform()
    page.wait("the view zoomed in again", lambda: page.view()[2] > fitted[2] * 1.2)
    middle_double_click(page)
    page.wait("a double click of the middle button fits the plan", lambda: all(
        abs(a - b) < 1e-9 * max(1, abs(b)) for a, b in zip(page.view(), fitted)))
    snapping(page)
    state = page.server.state()
    check({id: e["box"] for id, e in host_elements(state).items()} == boxes, "zoom, pan or fit changed the plan")
    check(not any("select" in step for step in host_taken(state)), "zoom, pan or fit sent a selection")


def snapping(page):
    """F9 switches the grid on (spacing 10): the pointer's point jumps to the nearest grid point; F3 switches
    the anchors off: no corner is snapped to."""
    from selenium.webdriver.common.keys import Keys
    pointer = "page.pointer && [page.pointer.x, page.pointer.y, page.pointer.snap]"
    canvas = page.find("#zh-overlay")[0]
    canvas.send_keys(Keys.F9)
    page.pointer_to(523.4, 247.2).perform()
    page.wait("the grid point snapped to", lambda: page.model(pointer) == [520, 250, "grid"])
    canvas.send_keys(Keys.F9, Keys.F3)
    page.pointer_to(270, 0, pixels=(3, -3)).perform()
    page.wait("no snap with both off", lambda: page.model(pointer)[2] is None and page.model(pointer)[0] != 270)
    canvas.send_keys(Keys.F3)
    check(page.model("[$('zh-snap-anchors').checked, $('zh-snap-grid').checked]") == [True, False],
          "F3 and F9 did not switch the snaps back")


def selections(page):
    """A window dragged over t2 and t3 selects just them; then clicks and shift-clicks select the five texts
    and labels again, in their order."""
    taken = len(host_taken(page.server.state()))
    start = page.offset(20, 90)
    page.pointer_to(20, 90).click_and_hold().move_by_offset(*[int(round(b - a)) for a, b in zip(start, page.offset(245, 240))]) \
        .release().perform()
    state = page.host("the window selection taken", lambda s: len(host_taken(s)) > taken)
    window = host_taken(state)[-1].get("selectWindow")
    check(window and sorted(window) == ["box"] and host_selection(state) == ["t2", "t3"],
          f"the window was taken as {host_taken(state)[-1]} and selected {host_selection(state)}")
    check(all(abs(a - b) < 2 for a, b in zip(window["box"], [20, 90, 245, 240])),
          f"the window's box {window['box']} is not the one dragged, about [20, 90, 245, 240]")
    page.wait("the selection in the page", lambda: page.model("page.s.selection") == ["t2", "t3"])
    # Dragged leftwards with Shift: what the window crosses, added.
    from selenium.webdriver.common.keys import Keys
    start = page.offset(395, 140)
    page.pointer_to(395, 140).key_down(Keys.SHIFT).click_and_hold().move_by_offset(
        *[int(round(b - a)) for a, b in zip(start, page.offset(385, 125))]).release().key_up(Keys.SHIFT).perform()
    state = page.host("the crossing window taken", lambda s: len(host_taken(s)) > taken + 1)
    window = host_taken(state)[-1].get("selectWindow")
    check(window and window.get("crossing") is True and window.get("add") is True and host_selection(state) == ["t2", "t3", "l1"],
          f"the crossing window was taken as {host_taken(state)[-1]} and selected {host_selection(state)}")
    # Ctrl+A: every element, by a step that names none.
    page.find("#zh-overlay")[0].send_keys(Keys.CONTROL, "a")
    state = page.host("Ctrl+A taken", lambda s: host_taken(s)[-1] == {"select": "all"})
    check(host_selection(state) == [e["id"] for e in state["elements"]], f"Ctrl+A selected {host_selection(state)}")
    centres = {"t1": (110, 315), "t2": (140, 215), "t3": (150, 115), "l1": (390, 132), "l2": (405, 52)}
    for i, id in enumerate(SELECTED):
        chain = page.pointer_to(*centres[id])
        (chain.click() if i == 0 else chain.key_down(Keys.SHIFT).click().key_up(Keys.SHIFT)).perform()
        page.host(f"{id} selected", lambda s: host_selection(s) == SELECTED[:i + 1])
    page.wait("the five selected in the page", lambda: page.model("page.s.selection") == SELECTED)


def palette(page):
    page.menu("Align...")
    page.wait("the palette's picture", lambda: page.js(
        "const img = document.querySelector(\"#zh-dialogs div.dialog[data-title='Align'] img\");"
        "return img && img.complete && img.naturalWidth > 0;"))
    align = [d for d in page.server.state()["dialogs"] if d["title"] == "Align"][-1]
    shown = page.js("return [...document.querySelectorAll(arguments[0])].map((e) => Number(e.dataset.item));",
                    "#zh-dialogs div.dialog[data-title='Align'] div.item")
    visible = sorted(item["item"] for item in align["items"] if item["visible"])
    check(sorted(shown) == visible,
          f"the palette's items on the page are not its visible items {visible}")
    # Its tooltip, as the pointer rests on an item.
    from selenium.webdriver.common.action_chains import ActionChains
    item = [item for item in align["items"] if item["tooltip"] and item["enabled"] and item["visible"]][0]
    page.act(f"#zh-dialogs div.dialog[data-title='Align'] div.item[data-item='{item['item']}']", "the item with a tooltip",
             lambda box: ActionChains(page.driver).move_to_element(box).perform())
    page.wait(f"the tooltip {item['tooltip']!r}", lambda: page.text("#zh-tooltip") == item["tooltip"])
    # Dragged by its title bar, off the plan's middle.
    css = "#zh-dialogs div.dialog[data-title='Align']"
    left = page.js("return document.querySelector(arguments[0]).getBoundingClientRect().x;", css)
    page.act(css, "the palette's title bar", lambda node: ActionChains(page.driver).move_to_element_with_offset(
        node, 0, -node.rect["height"] / 2 + 8).click_and_hold().move_by_offset(-120, 400).release().perform())
    page.wait("the palette moved by its title bar", lambda: abs(
        page.js("return document.querySelector(arguments[0]).getBoundingClientRect().x;", css) - (left - 120)) < 2)


def click_item(page, number):
    page.click(f"#zh-dialogs div.dialog[data-title='Align'] div.item[data-item='{number}']", f"item {number} of the palette")


def align(page, screenshot):
    """Anchor 4 (middle left, by the keyboard), vertical, on a line from w1's lower right corner (snapped to from 4 pixels off)
    to a typed point: every selected editable element moves in x only, its anchor onto the line."""
    from selenium.webdriver.common.keys import Keys
    palette(page)
    before = page.server.state()
    boxes_before = page.before_align = {id: e["box"] for id, e in host_elements(before).items()}
    taken = len(host_taken(before))
    # The anchor by the keyboard: the item focused, Enter.
    page.act("#zh-dialogs div.dialog[data-title='Align'] div.item[data-item='4']", "anchor 4 of the palette",
             lambda box: box.send_keys(Keys.ENTER))
    page.host("the anchor taken", lambda s: len(host_taken(s)) == taken + 1)
    click_item(page, 10)
    page.wait("the first point's prompt", lambda: page.text("#zh-prompt") == PROMPT)
    check(host_taken(page.server.state())[-2:] == [{"click": {"dialog": "Align", "item": 4}},
                                                  {"click": {"dialog": "Align", "item": 10}}], "the palette clicks")
    page.pointer_to(270, 0, pixels=(3, -3)).perform()
    page.wait("the corner snapped to", lambda: page.model("page.pointer && [page.pointer.x, page.pointer.y, page.pointer.snap]")
              == [270, 0, "corner"])
    # The prompt beside the pointer as well as in the status bar.
    page.wait("the prompt beside the pointer", lambda: page.text("#zh-cursor-prompt") == PROMPT and page.js(
        "const r = $('zh-cursor-prompt').getBoundingClientRect(), o = $('zh-overlay').getBoundingClientRect();"
        "const [sx, sy] = toScreen(270, 0);"
        "return Math.hypot(r.left - (o.left + sx), r.top - (o.top + sy)) < 80;"))
    page.pointer_to(270, 0, pixels=(3, -3)).click().perform()
    state = page.host("the line asked", lambda s: s["wait"] and s["wait"]["kind"] == "line")
    first = host_taken(state)[-1]["point"]
    check(first == [270, 0], f"the first point, snapped to w1's corner (270, 0), was taken as {first}")
    page.pointer_to(300, 300).perform()
    page.wait("the rubber band from the first point", lambda: page.js(
        "const [sx, sy] = toScreen(270, 0), c = $('zh-overlay'), r = devicePixelRatio;"
        "return c.getContext('2d').getImageData(Math.round((sx + 4) * r), Math.round(sy * r), 1, 1).data[3] > 0;"))
    command = page.find("#zh-command")[0]
    command.send_keys("300, 340", Keys.ENTER)
    state = page.host("the align done", lambda s: s["wait"] is None and host_undo(s)[0][-1]["title"] == "Align Vertical")
    end = host_taken(state)[-1]["lineEnd"]
    check(end == [300, 340], f"the typed line end 300, 340 was taken as {end}")

    moves = {change["id"]: change["moved"] for change in host_undo(state)[0][-1]["changes"]}
    check(set(moves) == set(SELECTED), f"the align moved {sorted(moves)}, not {SELECTED}")
    for id, element in host_elements(state).items():
        dx, dy = moves.get(id, (0, 0))
        old = boxes_before[id]
        check(all(abs(a - b) < 1e-9 for a, b in zip(element["box"], [old[0] + dx, old[1] + dy, old[2] + dx, old[3] + dy])),
              f"{id}: the host's box {element['box']} is not its old one moved by {moves.get(id)}")
        if id in moves:
            check(dy == 0 and dx != 0, f"{id}: a vertical align moved it by {moves[id]}")
            x, y = element["box"][0], (element["box"][1] + element["box"][3]) / 2
            on_line = first[0] + (end[0] - first[0]) * (y - first[1]) / (end[1] - first[1])
            check(abs(x - on_line) < 1e-6, f"{id}: its anchor ({x}, {y}) is not on the line {first} - {end}")
        page.wait(f"the box of {id} in the page", lambda: page.model(f"page.byId.get('{id}').box") == element["box"])
    page.wait("the moves drawn", lambda: sorted(page.model("[...page.marked.keys()]")) == sorted(SELECTED))
    page.wait("the align in the undo pane", lambda: page.pane_has("zh-undo", "Align Vertical"))
    trace = page.server.state()["trace"]
    page.wait("the whole trace in the page", lambda: page.model("page.traceLines.join('\\n')") == trace)
    screenshots(page, screenshot)


def at_viewport(page, width, height):
    """The page's window made exactly width x height CSS pixels (or as it was, for None); answers once the page
    has laid its plan out at that size."""
    if width is None:
        page.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
    else:
        page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
    page.wait(f"the page laid out at {width}x{height}", lambda: width is None or page.js(
        "const r = $('zh-plan-pane').getBoundingClientRect();"
        "return innerWidth === arguments[0] && innerHeight === arguments[1] && page.size[0] === r.width"
        " && page.size[1] === r.height;", width, height))


def screenshots(page, screenshot):
    """At 1366x768 the plan has at least 60% of the window; the README's pictures at 1366x768 and 800 pixels wide
    (screenshot, and beside it NAME-800.png)."""
    page.js("document.activeElement && document.activeElement.blur(); page.pointer = null; touch('overlay');")
    try:
        at_viewport(page, 1366, 768)
        share = page.js("return page.size[0] * page.size[1] / (innerWidth * innerHeight);")
        bar = page.js("const r = $('zh-bar').getBoundingClientRect(); return r.height;")
        print(f"at 1366x768 the plan has {share:.0%} of the window, the bar is {bar:.0f} pixels high")
        check(share >= 0.6, f"at 1366x768 the plan has only {share:.0%} of the window")
        check(bar < 40, f"at 1366x768 the bar wraps ({bar:.0f} pixels high)")
        if screenshot:
            os.makedirs(os.path.dirname(screenshot), exist_ok=True)
            wait_frames(page)
            check(page.driver.save_screenshot(screenshot), f"no screenshot written to {screenshot}")
            print(f"screenshot: {screenshot}")
            at_viewport(page, 800, 768)
            narrow_shot = os.path.splitext(screenshot)[0] + "-800.png"
            wait_frames(page)
            check(page.driver.save_screenshot(narrow_shot), f"no screenshot written to {narrow_shot}")
            print(f"screenshot: {narrow_shot}")
    finally:
        at_viewport(page, None, None)


def wait_frames(page, count=2):
    """Until the page has drawn count more frames (what it shows is on the screen)."""
    frames = page.model("page.frames")
    page.wait("the page's frames", lambda: page.js("touch('plan'); return page.frames;") >= frames + count)


def host_calls(page):
    """The Host calls pane (serve --calls), by step: the align click's (the point asked, 'IPOI'), the line's (the
    selection, 'NTOE', each element got, its bounds asked with 'CABO', the drag); then a click on t2 in the plan with "Calls
    of the selection" shows the calls that name t2 alone; without --calls the pane says how to get them."""
    from selenium.webdriver.common.keys import Keys
    state = page.server.state()
    taken = host_taken(state)
    click = max(i for i, t in enumerate(taken) if t == {"click": {"dialog": "Align", "item": 10}}) + 1
    line = max(i for i, t in enumerate(taken) if "lineEnd" in t) + 1
    page.wait("the count of calls", lambda: page.text("#zh-calls-count") == f"({state['calls']['count']})")
    field = page.find("#zh-calls-step")[0]
    for step, texts in ((click, ["'IPOI'"]),
                        (line, ["ACAPI_Selection_Get(", "'NTOE'", "ACAPI_Element_Get(", "'CABO'", "editKind='DRAG'"])):
        field.send_keys(Keys.CONTROL, "a")
        field.send_keys(str(step))
        for text in texts:
            page.wait(f"{text} among the calls of step {step}", lambda: page.pane_has("zh-calls", text))
    field.send_keys(Keys.CONTROL, "a", Keys.BACKSPACE)
    page.find("#zh-calls-selection")[0].click()
    box = host_elements(state)["t2"]["box"]
    page.pointer_to((box[0] + box[2]) / 2, (box[1] + box[3]) / 2).click().perform()
    page.host("t2 selected", lambda s: host_selection(s) == ["t2"])
    index = host_elements(state)["t2"]["index"]
    page.wait("t2's drag among its calls", lambda: page.pane_has("zh-calls", "editKind='DRAG'"))
    rows = page.texts("#zh-calls .row")
    check(rows and all(f"ndex={index}," in row or f"ndex={index}}}" in row for row in rows),
          f"a call shown for t2 names another element: {rows}")
    page.find("#zh-calls-selection")[0].click()
    page.js("step({select: arguments[0]});", SELECTED)
    page.host("the selection again", lambda s: host_selection(s) == SELECTED)
    page.js("page.s.calls = {recorded: false, count: 0}; touch('calls', 'bar');")
    calls_pane = ".side .pane[data-pane='calls']"
    page.wait("the pane folded without --calls", lambda: page.js(
        "return document.querySelector(arguments[0]).classList.contains('folded');", calls_pane))
    page.click(f"{calls_pane} .fold", "the host calls pane's title")
    page.wait("the pane without --calls", lambda: "--calls" in (page.text("#zh-calls") or ""))
    page.click(f"{calls_pane} .fold", "the host calls pane's title")
    page.js("page.s.calls = arguments[0]; touch('calls', 'bar');", page.server.state()["calls"])


def escape(page):
    """Escape while a point is asked for cancels the input."""
    from selenium.webdriver.common.keys import Keys
    click_item(page, 10)
    page.wait("the point asked again", lambda: page.text("#zh-prompt") == PROMPT)
    page.find("#zh-overlay")[0].send_keys(Keys.ESCAPE)
    state = page.host("the input cancelled", lambda s: s["wait"] is None and host_taken(s)[-1] == {"cancel": True})
    page.wait("the prompt gone", lambda: page.text("#zh-prompt") == "")
    return state


def alert(page):
    """A line of two equal typed points (the second in polar form): the module's alert, its Ok button taken by
    Enter."""
    from selenium.webdriver.common.keys import Keys
    click_item(page, 10)
    page.wait("the point asked again", lambda: page.text("#zh-prompt") == PROMPT)
    command = page.find("#zh-command")[0]
    command.send_keys("100, 100", Keys.ENTER)
    page.host("the line asked", lambda s: s["wait"] and s["wait"]["kind"] == "line")
    # The command line sends a line's end only once the page itself knows the module waits for one: before that
    # the same typed point would go as a first point again.
    page.wait("the line's prompt in the page", lambda: page.text("#zh-prompt") == LINE_PROMPT)
    # Polar from the first point: @distance<angle, the angle in degrees counterclockwise from the x axis.
    for typed, point in (("@10<90", [100, 110]), ("@ 5 < 180", [95, 100]), ("20<0", [20, 0]), ("@-3, 4", [97, 104])):
        got = page.js("return typedPoint(arguments[0]);", typed)
        check(got and all(abs(a - b) < 1e-9 for a, b in zip(got, point)), f"{typed!r} was read as {got}, not {point}")
    check(page.js("return typedPoint('@10<') === null && typedPoint('10<<5') === null;"), "a polar point half typed was taken")
    # The same point as the first: the module's refusal.
    command.send_keys("@0<45", Keys.ENTER)
    page.wait("the alert shown", lambda: page.find("#zh-alert")[0].is_displayed()
              and page.text("#zh-alert .alert-message") == "Points are too close together")
    check(not page.find("#zh-save")[0].is_enabled(), "Save is offered while the alert waits")
    page.act("#zh-alert button", "the alert's button", lambda button: button.send_keys(Keys.ENTER))
    page.host("the alert answered", lambda s: s["alert"] is None)
    page.wait("the alert gone", lambda: not page.find("#zh-alert")[0].is_displayed())


def undo_redo(page):
    """Ctrl+Z undoes back to before the align (the empty changes of the cancelled and refused aligns first), the
    undo pane shows the align as undone, the Redo button redoes it; only when the host takes undo steps."""
    from selenium.webdriver.common.keys import Keys
    state = page.server.state()
    after = {id: e["box"] for id, e in host_elements(state).items()}
    entries = state["undo"]["entries"]
    align = max(i for i, u in enumerate(entries) if u["title"] == "Align Vertical" and u["changes"])
    while state["undo"]["done"] > align:
        done, errors = state["undo"]["done"], page.model("page.errors.length")
        page.find("#zh-overlay")[0].send_keys(Keys.CONTROL, "z")
        state = page.host("the undo taken", lambda s: s["undo"]["done"] < done or page.model("page.errors.length") > errors)
        if state["undo"]["done"] == done:
            print(f"undo and redo: skipped, the host refused the undo step: {page.text('#zh-refused')}")
            return
    boxes = {id: e["box"] for id, e in host_elements(state).items()}
    check(boxes == page.before_align, f"the undo did not put the boxes back as before the align: {boxes}")
    page.wait("the page at the boxes before the align", lambda: all(
        page.model(f"page.byId.get('{id}').box") == box for id, box in boxes.items()))
    page.wait("the align undone in the undo pane", lambda: page.pane_has("zh-undo", "Align Vertical (undone)"))
    page.click("#zh-redo-button", "Redo")
    state = page.host("the align redone", lambda s: s["undo"]["done"] == align + 1)
    check({id: e["box"] for id, e in host_elements(state).items()} == after, "the redo did not put the align back")


def tabs(page, address):
    """A second tab watches and may take over; the first takes the seat back."""
    first = page.driver.current_window_handle
    page.driver.switch_to.new_window("tab")
    page.driver.get(address)
    page.wait("the second tab watching", lambda: page.find("#zh-watch") and page.find("#zh-watch")[0].is_displayed()
              and "Watching: another tab drives this session" in page.text("#zh-watch"))
    check(all(not b.is_enabled() for b in page.find("#zh-menu button")), "a watching tab offers the menu")
    check(not page.find("#zh-save")[0].is_enabled(), "a watching tab offers Save")
    page.click("#zh-take-over", "Take over")
    page.wait("the second tab drives", lambda: not page.find("#zh-watch")[0].is_displayed()
              and page.find("#zh-menu button")[0].is_enabled())
    page.driver.close()
    page.driver.switch_to.window(first)
    page.wait("the first tab watching", lambda: page.find("#zh-watch")[0].is_displayed())
    page.click("#zh-take-over", "Take over")
    page.wait("the first tab drives again", lambda: not page.find("#zh-watch")[0].is_displayed())


def narrow(page):
    """At 1024 and 800 pixels wide the bar wraps and Save and Quit stay in reach."""
    size = page.driver.get_window_size()
    for width in (1024, 800):
        page.driver.set_window_size(width, 900)
        page.wait(f"the page laid out {width} wide", lambda: page.js("return innerWidth") <= width)
        for css in ("#zh-save", "#zh-quit", "#zh-undo-button", "#zh-fit"):
            check(page.js("const b = document.querySelector(arguments[0]), r = b.getBoundingClientRect();"
                          "return r.right <= innerWidth && r.bottom <= innerHeight &&"
                          " document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2) === b;", css),
                  f"{css} is not in reach at {width} pixels wide")
        check(page.model("page.size[0] > 300 && page.size[1] > 200"), f"the plan has no room at {width} pixels wide")
    page.driver.set_window_size(size["width"], size["height"])


def fit_at_load(page):
    """The view the page fitted when it loaded is the view Fit gives."""
    loaded = page.view()
    page.click("#zh-fit", "Fit")
    page.wait("the view after Fit", lambda: page.view() is not None)
    check(all(abs(a - b) <= 1e-9 * max(1, abs(b)) for a, b in zip(page.view(), loaded)),
          f"the fit at load {loaded} is not the same as Fit {page.view()}")


def repeat_command(page):
    """Enter and Space on the empty command line and a right click on the plan each take the last command again
    (To Uppercase); the browser's menu is kept off the plan."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    command = page.find("#zh-command")[0]
    for what, act in (("Enter on the command line", lambda: command.send_keys(Keys.ENTER)),
                      ("Space on the command line", lambda: command.send_keys(" ")),
                      ("a right click on the plan", lambda: ActionChains(page.driver).context_click(
                          page.find("#zh-overlay")[0]).perform())):
        taken = len(host_taken(page.server.state()))
        act()
        state = page.host(f"{what} taken", lambda s: len(host_taken(s)) > taken)
        check(host_taken(state)[taken:] == [{"menu": "To Uppercase"}], f"{what} took {host_taken(state)[taken:]}")
    check(command.get_attribute("value") == "", "Space stayed on the command line")
    check(page.js("const e = new MouseEvent('contextmenu', {bubbles: true, cancelable: true, button: 2});"
                  "return !$('zh-overlay').dispatchEvent(e);"), "the browser's menu is not kept off the plan")
    # That right click was Enter too: its To Uppercase taken before the next phase.
    page.host("the dispatched right click's To Uppercase taken", lambda s: len(host_taken(s)) >= 5)


def middle_double_click(page):
    """Two presses of the middle button in a moment fit the plan."""
    page.js("""
const canvas = $('zh-overlay'), r = canvas.getBoundingClientRect();
for (const type of ['pointerdown', 'pointerup', 'pointerdown', 'pointerup'])
  canvas.dispatchEvent(new PointerEvent(type, {bubbles: true, cancelable: true, button: 1, buttons: type === 'pointerdown' ? 4 : 0,
    pointerId: 1, isPrimary: true, clientX: r.left + 200, clientY: r.top + 150}));""")


def reload(page):
    """A reload of the driving tab drives at once: no other tab takes its seat meanwhile, and it is never shown
    as watching."""
    page.driver.refresh()
    started = time.monotonic()
    page.wait("the reloaded page ready", lambda: "ready" in (page.text("#zh-status") or ""))
    seen = []
    while time.monotonic() - started < 2:
        seen.append(page.js("return [$('zh-watch').hidden, page.s && page.s.driver === TAB];"))
        time.sleep(0.1)
    check(all(hidden for hidden, _ in seen) and seen[-1][1],
          f"after the reload the page was shown watching or did not drive: {seen}")
    check(page.find("#zh-menu button")[0].is_enabled(), "after the reload the menu is not offered")


def panes(page):
    """A pane folds to its title and back; the splitter resizes the panes' column, the Panes button hides it and
    the plan takes its room."""
    from selenium.webdriver.common.action_chains import ActionChains
    undo_pane = ".side .pane[data-pane='undo']"
    page.click(f"{undo_pane} .fold", "the undo pane's title")
    page.wait("the undo pane folded", lambda: page.js(
        "const p = document.querySelector(arguments[0]); return p.classList.contains('folded') && p.offsetHeight < 30;",
        undo_pane))
    page.click(f"{undo_pane} .fold", "the undo pane's title")
    page.wait("the undo pane open again", lambda: page.js(
        "return !document.querySelector(arguments[0]).classList.contains('folded');", undo_pane))
    width = page.js("return $('zh-side').getBoundingClientRect().width;")
    plan = page.model("page.size[0]")
    splitter = page.find("#zh-splitter")[0]
    ActionChains(page.driver).click_and_hold(splitter).move_by_offset(-100, 0).release().perform()
    page.wait("the panes wider", lambda: abs(page.js("return $('zh-side').getBoundingClientRect().width;") - (width + 100)) < 3
              and page.model("page.size[0]") < plan - 90)
    page.click("#zh-panes-button", "Panes")
    page.wait("the panes hidden, the plan wider", lambda: not page.find("#zh-side")[0].is_displayed()
              and page.model("page.size[0]") > plan + 200)
    page.click("#zh-panes-button", "Panes")
    ActionChains(page.driver).click_and_hold(page.find("#zh-splitter")[0]).move_by_offset(100, 0).release().perform()
    page.wait("the panes as they were", lambda: page.find("#zh-side")[0].is_displayed()
              and abs(page.js("return $('zh-side').getBoundingClientRect().width;") - width) < 3)


def host_gone(args, driver):
    """A server killed under the page: after a few failed reconnects the page says the host has gone and offers
    no action (no "reconnecting" for ever with the menu enabled)."""
    with Server(args, "gone") as server:
        driver.get(server.address)
        page = Page(driver, server)
        page.wait("the page ready", lambda: "ready" in (page.text("#zh-status") or ""))
        server.process.send_signal(signal.SIGKILL)
        server.process.wait(10)
        page.wait("the page saying the host has gone", lambda: "the host has gone" in (page.text("#zh-status") or ""), 30)
        enabled = page.js("return [...document.querySelectorAll('#zh-menu button, #zh-save, #zh-quit, #zh-undo-button')]"
                          ".filter((b) => !b.disabled).map((b) => b.textContent);")
        check(enabled == [], f"with the host gone the page still offers {enabled}")
        check(page.js("return !canAct();"), "with the host gone the page still acts")


def save(page, args, downloads):
    page.click("#zh-save", "Save")
    path = os.path.join(downloads, "sample-session.json")
    page.wait("the saved file downloaded", lambda: os.path.isfile(path)
              and not glob.glob(os.path.join(downloads, "*.crdownload")), timeout=30)
    with open(path) as file:
        saved = json.load(file)
    taken = host_taken(page.server.state())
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
    downloads = os.path.join(scratch, "downloads")
    os.makedirs(downloads)
    driver = None
    try:
        with Server(args, "browser", extra=["--calls"]) as server:
            state = server.state()
            check(state["scenario"] == "sample" and host_selection(state) == SELECTED,
                  f"the sample plan: scenario {state['scenario']!r}, selection {host_selection(state)}")
            started = time.monotonic()
            driver = start_browser(os.path.join(scratch, "profile"), downloads)
            print(f"browser started in {time.monotonic() - started:.1f} s")
            page = Page(driver, server)
            driver.get(server.address)
            page.wait("the page ready", lambda: "ready" in (page.text("#zh-status") or ""))
            check(page.model("page.byId.size") == len(host_elements(state)), "the page does not hold every element")
            fit_at_load(page)
            for phase, run in (("the case change", lambda: case_change(page)),
                               ("the last command repeated", lambda: repeat_command(page)),
                               ("the About box", lambda: about(page)),
                               ("zoom, pan and fit", lambda: zoom_pan_fit(page)),
                               ("the selections", lambda: selections(page)),
                               ("the align", lambda: align(page, args.screenshot)),
                               ("the host calls", lambda: host_calls(page)),
                               ("Escape", lambda: escape(page)),
                               ("an alert", lambda: alert(page)),
                               ("undo and redo", lambda: undo_redo(page)),
                               ("the second tab", lambda: tabs(page, server.address)),
                               ("a reload", lambda: reload(page)),
                               ("the panes", lambda: panes(page)),
                               ("a narrow window", lambda: narrow(page)),
                               ("Save and the replays", lambda: save(page, args, downloads)),
                               ("Quit", lambda: quit(page, server))):
                started = time.monotonic()
                run()
                print(f"{phase}: {time.monotonic() - started:.1f} s")
                if phase.startswith("Save"):
                    problems = server.state()["problems"]
                    check(problems == [], f"problems: {problems}")
        if not args.serve_windows:
            started = time.monotonic()
            host_gone(args, driver)
            print(f"the host gone: {time.monotonic() - started:.1f} s")
    finally:
        if driver is not None:
            try:
                driver.quit()
            except Exception:
                pass
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main(test)
