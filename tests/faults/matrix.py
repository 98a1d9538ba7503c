"""The fault matrix: the module's commands, the host entries each of them
calls, the codes an entry may answer, and what each command gets to when an
entry fails.

A case is one command run once on a host with one fault: an entry left out
of the table, an entry answering an error code (for every call, for the n-th
call only, or for calls about one element), or GSRoot's AllocateHandle
answering null. Each command's model walks the command as the module's
design has it, against a small simulation of the host's fault rules, and says
which steps the scripted user takes (only the inputs the module asks for are
answered), what the plan is afterwards, and how the command's trace ends.
"""

import math
import os
import re

# ---- host error codes --------------------------------------------------------

def _host_error_codes():
    """The codes HostErrors.h declares, by name: the host's own list, read
    from its one declaration rather than copied here."""
    header = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                          "platform", "include", "HostErrors.h")
    with open(header, encoding="utf-8") as file:
        codes = {name: int(value, 16)
                 for name, value in re.findall(r"X\((APIERR_\w+),\s*(0x[0-9A-Fa-f]+)\)", file.read())}
    if not codes:
        raise RuntimeError(header + ": no error codes found")
    return codes


CODES = _host_error_codes()

# Every entry is tried with each of these, and with its own extra codes.
COMMON_CODES = ["APIERR_GENERAL", "APIERR_MEMFULL", "APIERR_CANCEL", "APIERR_NOSEL", "APIERR_NOTEDITABLE",
                "APIERR_BADINDEX"]

# What the module's calling function answers for an entry the host left out.
NULL_ANSWER = "APIERR_NOTSUPPORTED"

ALLOCATE = "AllocateHandle"


class Entry:
    """A host entry the module calls.

    extra: codes beyond COMMON_CODES that this entry plausibly answers.
    per_element: the code used for the cases that fail one element only
      (the n-th call, or the calls about one element); None when the entry
      is not called once per element.
    knows_element: the host's calls of it name their element, so a fault
      can be limited to one element (entries_test.py holds it, and every
      entry here, to the host's own list of its entries).
    consequences: problems the host notes when this entry fails, which follow
      from the host's own failure and are not the module's doing.
    """

    def __init__(self, number, name, extra=(), per_element=None, knows_element=False, consequences=()):
        self.number = number
        self.name = name
        self.extra = list(extra)
        self.per_element = per_element
        self.knows_element = knows_element
        self.consequences = list(consequences)


ENTRIES = {entry.number: entry for entry in [
    Entry(10, "ACAPI_Register_Menu", extra=["APIERR_REFUSEDCMD"]),
    Entry(31, "ACAPI_Install_MenuHandler", extra=["APIERR_REFUSEDCMD"]),
    Entry(53, "register a palette", extra=["APIERR_BADPARS"],
          consequences=["is not registered as a palette", "no palette is registered"]),
    Entry(54, "unregister a palette", extra=["APIERR_BADID"],
          consequences=["is still registered after its dialog closed"]),
    Entry(55, "open a named change", extra=["APIERR_NESTING"],
          consequences=["changed outside a named change", "moved outside a named change",
                        "named change closed while none is open"]),
    Entry(56, "close the named change",
          consequences=["left open by the menu command", "is still open at the end"]),
    Entry(70, "selector 'CABO'", extra=["APIERR_BADID"], per_element="APIERR_BADINDEX", knows_element=True),
    Entry(71, "selector 'ISSG'", extra=["APIERR_BADPARS"]),
    Entry(72, "ACAPI_Interface", extra=["APIERR_REFUSEDCMD"]),
    Entry(73, "selector 'NTOE'", extra=["APIERR_BADID"], per_element="APIERR_BADID"),
    Entry(143, "get an element", extra=["APIERR_DELETED"], per_element="APIERR_BADINDEX", knows_element=True),
    Entry(144, "get an element's memo", extra=["APIERR_BADID"], per_element="APIERR_BADINDEX", knows_element=True),
    Entry(152, "change an element", extra=["APIERR_LOCKEDLAY"], per_element="APIERR_NOTEDITABLE",
          knows_element=True),
    Entry(156, "ACAPI_Element_Edit", extra=["APIERR_LOCKEDLAY"], per_element="APIERR_NOTEDITABLE",
          knows_element=True),
    Entry(190, "get the selection", extra=["APIERR_NOPLAN"]),
]}


# ---- the host's fault rules, simulated -------------------------------------------

class SimHost:
    """Answers the calls a model makes as the host answers them under one fault
    (docs/scenarios.md, "host"): the code a call answers, 0 when it runs."""

    def __init__(self, fault):
        self.fault = fault or {}
        self.matched = 0
        self.allocations = 0
        self.calls = {}

    def call(self, entry, element=None):
        fault = self.fault
        if fault.get("entry") == entry and fault.get("null"):
            return CODES[NULL_ANSWER]  # never reaches the host
        self.calls[entry] = self.calls.get(entry, 0) + 1
        if fault.get("entry") != entry or "answer" not in fault:
            return 0
        if "elements" in fault and element not in fault["elements"]:
            return 0
        self.matched += 1
        if fault.get("call", 0) in (0, self.matched):
            return CODES[fault["answer"]]
        return 0

    def allocate(self):
        """False when this AllocateHandle call answers null."""
        self.allocations += 1
        if "allocate" not in self.fault:
            return True
        return self.fault.get("call", 0) not in (0, self.allocations)


class Outcome:
    """What a command gets to: the user's steps, the plan afterwards (element
    id -> text for texts and labels, box for every element), the text the
    command's trace ends with, lines the trace holds, the lifecycle results
    and the addresses opened."""

    def __init__(self):
        self.steps = []
        self.texts = {}
        self.boxes = {}
        self.closing = None
        self.trace_holds = []
        self.lifecycle = {}
        self.opened = None


def element_named(plan, element_id):
    return next(element for element in plan if element["id"] == element_id)


def handed_out(plan, selection):
    """The host's selection entries with the module's last argument 1: the
    editable selected elements, in selection order."""
    return [element_named(plan, i) for i in selection if element_named(plan, i).get("editable", True)]


def start_plan(outcome, plan):
    for element in plan:
        if element["type"] in ("text", "label"):
            outcome.texts[element["id"]] = element.get("text")
        outcome.boxes[element["id"]] = list(element["box"])


# ---- case change -------------------------------------------------------------------

CASE_PLAN = [
    {"id": "t1", "type": "text", "text": "Room 12b, Level 2", "box": [0, 0, 60, 10]},
    {"id": "l1", "type": "label", "text": "Duct", "box": [0, 20, 30, 30]},
    {"id": "w1", "type": "wall", "box": [0, 40, 80, 45]},
    {"id": "l2", "type": "label", "text": "Keep As Is", "labelKind": "NOTE", "box": [0, 60, 40, 70]},
    {"id": "t2", "type": "text", "text": "stair Up", "box": [0, 80, 40, 90]},
    {"id": "l3", "type": "label", "text": "Hold", "testField": 1, "box": [0, 100, 30, 110]},
    {"id": "lk", "type": "text", "text": "Locked Layer", "editable": False, "box": [0, 120, 50, 130]},
]
CASE_SELECTION = ["t1", "l1", "w1", "l2", "t2", "l3", "lk"]


def case_change(to_upper):
    title = "To Uppercase" if to_upper else "To Lowercase"

    def model(host):
        outcome = Outcome()
        start_plan(outcome, CASE_PLAN)
        outcome.steps = [{"menu": title}]
        outcome.closing = "...ChangeLabelCase returning\n"
        entries = handed_out(CASE_PLAN, CASE_SELECTION) if host.call(190) == 0 else []
        opened = False
        for element in entries:
            kind = element["type"] if host.call(73) == 0 else None
            if kind not in ("text", "label"):
                continue
            if kind == "text" and not opened:
                host.call(55)
                opened = True
            fetched = host.call(143, element["id"]) == 0
            memo = host.call(144, element["id"]) == 0
            if not (fetched and memo and element.get("text") is not None):
                continue
            if kind == "label" and (element.get("labelKind", "TEXT") != "TEXT" or element.get("testField", 0) != 0):
                continue
            if not opened:
                host.call(55)
                opened = True
            if host.call(152, element["id"]) == 0:
                text = element["text"]
                outcome.texts[element["id"]] = text.upper() if to_upper else text.lower()
        if opened:
            host.call(56)
        return outcome

    return model


# ---- align ----------------------------------------------------------------------------

ALIGN_PLAN = [
    {"id": "a1", "type": "text", "text": "Entrance", "box": [10, 20, 14, 26]},
    {"id": "lk", "type": "label", "text": "Locked", "editable": False, "box": [30, 0, 34, 2]},
    {"id": "a2", "type": "wall", "box": [0, -5, 2, 1]},
    {"id": "a3", "type": "column", "box": [-8, 4, -6, 6]},
]
ALIGN_SELECTION = ["a1", "lk", "a2", "a3"]
FIRST_POINT = (1.0, 3.0)
LINE_END = (4.0, 9.0)
DIRECTIONS = {1: "vertical", 2: "horizontal", 3: "tangential"}
PALETTE_CLOSING = "...AlignDialog_CB returning\n"
PALETTE_TEARDOWN = "AlignDialog_CB called...\nmessage (3, 3) : dialogID is 1\nitem is 0\nuserData is 0\nmsgData is 0\n"


def too_close(first, second):
    return abs(first[0] - second[0]) < 0.0001 and abs(first[1] - second[1]) < 0.0001


def too_close_to_parallel(direction, angle):
    centres = {1: (0.0, 180.0, -180.0), 2: (90.0, 90.0, -90.0)}.get(direction, ())
    return any(centre - 5.0 < angle < centre + 5.0 for centre in centres)


def displacement(direction, anchor, first, second, box):
    """The drag of an element whose box is box, as the align geometry has it."""
    (x1, y1), (x2, y2) = first, second
    a, b, c = y1 - y2, x2 - x1, (x1 * y2) - (x2 * y1)
    x_min, y_min, x_max, y_max = box
    if 1 <= anchor <= 9:
        column, row = (anchor - 1) % 3, (anchor - 1) // 3
        h = [-x_min, (x_min + x_max) * -0.5, -x_max][column]
        v = [-y_max, (y_min + y_max) * -0.5, -y_min][row]
    else:
        h = v = 0.0
    x, y = -h, -v
    if direction == 1:
        tx, ty = -(b * y + c) / a, y
    elif direction == 2:
        tx, ty = x, -(a * x + c) / b
    else:
        d = a * y - b * x
        w = 1 / (-a * a - b * b)
        tx, ty = w * (b * d + a * c), w * (b * c - a * d)
    return tx + h, ty + v


def align(direction, anchor):
    def model(host):
        outcome = Outcome()
        start_plan(outcome, ALIGN_PLAN)
        outcome.steps = [{"menu": "Align..."}, {"click": {"anchor": anchor}},
                         {"click": {"direction": DIRECTIONS[direction]}}]
        outcome.closing = PALETTE_CLOSING
        host.call(53)  # the palette's registration as it opens
        host.call(55)
        host.call(71)
        points = []
        for answer, step in ((FIRST_POINT, "point"), (LINE_END, "lineEnd")):
            result = host.call(72)
            if result == CODES["APIERR_CANCEL"]:
                host.call(56)
                return outcome
            if result == 0:
                outcome.steps.append({step: list(answer)})
                points.append(answer)
            else:
                points.append((0.0, 0.0))  # the cleared record, unwritten
        first, second = points
        if too_close(first, second):
            host.call(56)
            return outcome
        angle = math.atan2(first[1] - second[1], first[0] - second[0]) * 57.29577951308232
        if too_close_to_parallel(direction, angle):
            host.call(56)
            return outcome
        result = host.call(190)
        if result not in (0, CODES["APIERR_NOSEL"]):
            host.call(56)
            return outcome
        entries = handed_out(ALIGN_PLAN, ALIGN_SELECTION) if result == 0 else []
        if not host.allocate():
            host.call(56)
            return outcome
        for element in entries:
            if host.call(73) or host.call(143, element["id"]) or host.call(70, element["id"]):
                continue
            dx, dy = displacement(direction, anchor, first, second, element["box"])
            if host.call(156, element["id"]) == 0:
                box = outcome.boxes[element["id"]]
                outcome.boxes[element["id"]] = [box[0] + dx, box[1] + dy, box[2] + dx, box[3] + dy]
        host.call(56)
        return outcome

    return model


# ---- the palette's life ------------------------------------------------------------------

def palette_open(host):
    outcome = Outcome()
    start_plan(outcome, ALIGN_PLAN)
    outcome.steps = [{"menu": "Align..."}]
    outcome.closing = PALETTE_CLOSING
    host.call(53)
    return outcome


def palette_close_box(host):
    outcome = Outcome()
    start_plan(outcome, ALIGN_PLAN)
    outcome.steps = [{"menu": "Align..."}, {"click": {"closeBox": True}}]
    outcome.closing = PALETTE_TEARDOWN
    host.call(53)
    host.call(54)
    return outcome


def palette_close_by_host(host):
    outcome = Outcome()
    start_plan(outcome, ALIGN_PLAN)
    outcome.steps = [{"menu": "Align..."}, {"control": {"dialog": "Align", "message": 1}}]
    if host.call(53) == 0:
        outcome.closing = "AlignDialogControl_CB called, referenceID = 1, messageID 1\n" + PALETTE_TEARDOWN
        host.call(54)
    else:
        outcome.closing = PALETTE_CLOSING  # nothing is registered for the host to ask
    return outcome


# ---- the About box and the lifecycle ----------------------------------------------------------

ABOUT_TITLE = "About Zarik Solutions"


def about_box(host):
    outcome = Outcome()
    start_plan(outcome, ALIGN_PLAN)
    outcome.steps = [{"menu": ABOUT_TITLE},
                     {"click": {"dialog": ABOUT_TITLE, "at": [300, 170]}},
                     {"click": {"dialog": ABOUT_TITLE, "at": [100, 50]}}]
    # The click on the picture closes the box; the box then hears its closing.
    outcome.closing = ("try and close window (1)\n"
                       "About_CB called (message is 3, DG_MSG_CLICK is 4, item is 0, DG_CLOSEBOX is -1\n")
    outcome.opened = 1
    return outcome


LIFECYCLE_PLAN = [{"id": "t1", "type": "text", "text": "Stair", "box": [0, 0, 40, 10]}]


def lifecycle(host):
    outcome = Outcome()
    start_plan(outcome, LIFECYCLE_PLAN)
    outcome.steps = [{"menu": 1}]
    registered = host.call(10)
    installed = host.call(31)
    if installed == 0 and registered != 0:
        installed = CODES["APIERR_BADPARS"]  # the host has no menu 32500 to install it for
    names = {code: name for name, code in CODES.items()}
    outcome.lifecycle = {"DescribeAddOn": 1, "RegisterInterface": names.get(registered, "NoError"),
                         "Initialize": names.get(installed, "NoError"), "ReleaseAddOn": "NoError"}
    if registered != 0:
        outcome.trace_holds.append("DG_Test:: RegisterInterface() ACAPI_Register_Menu failed\n")
    if installed != 0:
        outcome.trace_holds.append("DG_Test:: Initialize() ACAPI_Install_MenuHandler failed\n")
        outcome.closing = outcome.trace_holds[-1]
    else:
        outcome.texts["t1"] = "STAIR"
        outcome.closing = "...ChangeLabelCase returning\n"
    return outcome


class Command:
    """A row of the matrix: a command, the plan it runs on, the entries it
    calls, and whether its trace is followed by the palette's teardown at
    shut-down (then a separator pick after it marks where it ends)."""

    def __init__(self, name, model, plan, selection, entries, palette_stays_open):
        self.name = name
        self.model = model
        self.plan = plan
        self.selection = selection
        self.entries = entries
        self.palette_stays_open = palette_stays_open


CASE_ENTRIES = [190, 73, 55, 143, 144, 152, 56]
ALIGN_ENTRIES = [55, 71, 72, 190, 73, 143, 70, 156, 56]

COMMANDS = [
    Command("upper", case_change(True), CASE_PLAN, CASE_SELECTION, CASE_ENTRIES, False),
    Command("lower", case_change(False), CASE_PLAN, CASE_SELECTION, CASE_ENTRIES, False),
    Command("align-vertical", align(1, 4), ALIGN_PLAN, ALIGN_SELECTION, ALIGN_ENTRIES, True),
    Command("align-horizontal", align(2, 6), ALIGN_PLAN, ALIGN_SELECTION, ALIGN_ENTRIES, True),
    Command("align-tangential", align(3, 5), ALIGN_PLAN, ALIGN_SELECTION, ALIGN_ENTRIES, True),
    Command("palette-open", palette_open, ALIGN_PLAN, ALIGN_SELECTION, [53], True),
    Command("palette-close-box", palette_close_box, ALIGN_PLAN, ALIGN_SELECTION, [53, 54], True),
    Command("palette-close-by-host", palette_close_by_host, ALIGN_PLAN, ALIGN_SELECTION, [53, 54], True),
    Command("about", about_box, ALIGN_PLAN, ALIGN_SELECTION, [], False),
    Command("lifecycle", lifecycle, LIFECYCLE_PLAN, ["t1"], [10, 31], False),
]


# ---- the cases -----------------------------------------------------------------------------------

class Case:
    def __init__(self, command, fault):
        self.command = command
        self.fault = fault
        self.name = command.name + "." + fault_name(fault)
        self.outcome = command.model(SimHost(fault))

    def allowed_problems(self):
        entry = ENTRIES.get(self.fault.get("entry")) if self.fault else None
        return entry.consequences if entry else []

    def scenario(self):
        steps = list(self.outcome.steps)
        if self.command.palette_stays_open:
            steps.append({"menu": 4})  # the separator: only the menu handler's banner
        scenario = {"description": "fault matrix: %s with %s" % (self.command.name, fault_name(self.fault)),
                    "plan": self.command.plan, "selection": self.command.selection, "steps": steps}
        if self.fault:
            scenario["host"] = {"faults": [self.fault]}
        return scenario


def fault_name(fault):
    if not fault:
        return "no-fault"
    if "allocate" in fault:
        return "allocate-fails" + (".call-%d" % fault["call"] if "call" in fault else "")
    name = "entry-%d." % fault["entry"]
    if fault.get("null"):
        return name + "null"
    name += fault["answer"][len("APIERR_"):].lower()
    if "elements" in fault:
        name += ".elements-" + "-".join(fault["elements"])
    if "call" in fault:
        name += ".call-%d" % fault["call"]
    return name


def per_element_calls(command, entry):
    """How many calls of entry the command makes when nothing fails, and the
    elements they are about."""
    host = SimHost(None)
    command.model(host)
    return host.calls.get(entry, 0)


def faults_for(command):
    """The faults a command is run with: none; AllocateHandle failing; and
    for each entry it calls, the entry left out, each code for every call,
    and for entries called once per element (or per input) the n-th call or
    one element only failing."""
    faults = [None, {"allocate": "fail"}]
    for number in command.entries:
        entry = ENTRIES[number]
        faults.append({"entry": number, "null": True})
        for code in COMMON_CODES + entry.extra:
            faults.append({"entry": number, "answer": code})
        calls = per_element_calls(command, number)
        if entry.per_element and calls > 1:
            for n in range(1, calls + 1):
                faults.append({"entry": number, "answer": entry.per_element, "call": n})
            if entry.knows_element:
                second = handed_out(command.plan, command.selection)[1]["id"]
                faults.append({"entry": number, "answer": entry.per_element, "elements": [second]})
        if number == 72:  # the point, then the line
            for n in (1, 2):
                for code in ("APIERR_CANCEL", "APIERR_GENERAL"):
                    faults.append({"entry": number, "answer": code, "call": n})
    return faults


def all_cases():
    return [Case(command, fault) for command in COMMANDS for fault in faults_for(command)]
