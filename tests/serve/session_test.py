"""A longer session through zarik-host serve's API, on a scenario file of its
own, followed through the event stream: the About box and its wait, an align
cancelled, one refused with an alert, one done; steps refused when their turn
came (also a click on the busy palette); Save refused while the module waits
and allowed after; the saved file replayed green; the state the deltas built
is the server's snapshot; a reconnect catches up."""

import json
import re
import os
import signal
import threading
import time
import urllib.parse

from serve_session import EventStream, Server, arguments, check, dialog, elements, main, replay, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
PLAN = os.path.join(HERE, "session-plan.json")
ABOUT = "About Zarik Solutions"


def check_save_blocked(server, why):
    state = server.state()
    check(state["canSave"] is False and isinstance(state["saveBlocked"], str) and state["saveBlocked"],
          f"{why}: canSave {state['canSave']}, saveBlocked {state['saveBlocked']!r}")
    answer = server.post("/api/save")
    check(answer.status == 409 and answer.json().get("error"), f"{why}: Save answered {answer}, not 409")


def check_stream(server):
    """The stream starts with a snapshot, sends one delta per change, and
    nothing while nothing changes."""
    stream = server.stream()
    first = stream.wait("the first message", lambda state: True)
    check(stream.messages[0][0] == "snapshot", f"the stream's first message is {stream.messages[0][0]}")
    check(stream.headers.get("content-type", "").startswith("text/event-stream"),
          f"the stream's Content-Type is {stream.headers.get('content-type')!r}")
    time.sleep(0.5)
    check(len(stream.messages) == 1, f"the stream sent {stream.messages[1:]} while nothing changed")
    started = time.monotonic()
    server.post("/api/step", {"select": ["t2"]}, 202)
    state = server.wait_state("the selection taken", lambda s: len(s["taken"]) == 1)
    check(time.monotonic() - started < 2, "the delta of a selection came more than 2 s after the step")
    delta = stream.messages[1][2]
    check(stream.messages[1][0] == "delta" and delta["version"] == first["version"] + 1,
          f"the step's message: {stream.messages[1]}")
    check(sorted(delta) == ["driver", "log", "selection", "taken", "version"] and delta["selection"] == ["t2"],
          f"a selection's delta is not just what changed: {delta}")
    check(state["selection"] == ["t2"], f"the selection is {state['selection']}")
    server.step({"select": ["t1", "l1"]})


def check_catch_up(server):
    """A reconnect with Last-Event-ID (or ?after=) gets the deltas since; a
    version no longer kept, or none, gets a snapshot; the state the deltas
    built is the snapshot."""
    stream = server.stream()
    built = stream.current()
    snapshot = server.state()
    for key in set(built) | set(snapshot):
        if key in ("version", "driver"):
            continue
        check(built.get(key) == snapshot.get(key), f"the deltas built {key} = {str(built.get(key))[:300]}, "
              f"the snapshot has {str(snapshot.get(key))[:300]}")
    deltas = {version: data for event, version, data in stream.messages if event == "delta"}
    since = sorted(deltas)[-3] - 1
    for options in ({"last_event_id": since}, {"after": since}):
        again = EventStream(server, apply=False, **options)
        try:
            wait_for(f"the catch-up with {options}",
                     lambda: again.messages and again.messages[-1][1] == snapshot["version"], 20)
            check([(event, version) for event, version, _ in again.messages] ==
                  [("delta", version) for version in range(since + 1, snapshot["version"] + 1)],
                  f"the catch-up with {options}: {[(e, v) for e, v, _ in again.messages]}")
            check(all(data == deltas[version] for _, version, data in again.messages),
                  f"the catch-up with {options} differs from the deltas sent")
        finally:
            again.close()
    for options in ({}, {"after": 0}):
        fresh = EventStream(server, **options)
        try:
            fresh.current()
            check(fresh.messages[0][0] == "snapshot", f"{options}: the first message is {fresh.messages[0][0]}")
        finally:
            fresh.close()


def about_box(server, taken):
    state = server.step({"menu": ABOUT})
    taken.append({"menu": ABOUT})
    state = server.wait_state("the About box's wait", lambda s: s["wait"] is not None)
    check(state["wait"]["kind"] == "modal" and state["wait"]["dialog"] == ABOUT, f"the wait is {state['wait']}")
    about = dialog(state, ABOUT)
    check(about["modal"] is True and about["busy"] is False, f"the About box: modal {about['modal']}, busy {about['busy']}")
    check(about["picture"].startswith("data:image/png;base64,"), "the About box has no PNG picture")
    check_save_blocked(server, "while the About box runs")

    # The menu is out of reach while the box runs: queued, then refused at its turn.
    server.step({"menu": "To Uppercase"}, taken=False)
    check(elements(server.state())["t1"]["text"] == "Entrance Hall", "a refused menu pick changed the texts")

    address = [item for item in about["items"] if item["item"] == 2][0]["tooltip"]
    check(address and address.startswith("http"), f"the About box's address item has the tooltip {address!r}")
    click = {"click": {"dialog": ABOUT, "item": 2}}
    state = server.step(click)
    taken.append(click)
    state = server.wait_state("the address opened", lambda s: s["opened"])
    check(len(state["opened"]) == 1 and state["opened"][0]["verb"] == "open" and state["opened"][0]["file"] == address
          and "recorded" in state["opened"][0]["outcome"],
          f"opened is {state['opened']}")
    check([d["title"] for d in state["dialogs"]] == [ABOUT] and state["wait"]["kind"] == "modal",
          "the About box did not stay open after the address click")

    close = {"click": {"dialog": ABOUT, "closeBox": True}}
    server.step(close)
    taken.append(close)
    state = server.wait_state("the About box closed", lambda s: not s["dialogs"] and s["wait"] is None)
    check(state["canSave"] is True and state["saveBlocked"] is None,
          f"after the About box: canSave {state['canSave']}, saveBlocked {state['saveBlocked']!r}")

    # Steps that were sound when sent, wrong when their turn came.
    for step in (close, {"point": [1, 2]}, {"lineEnd": [3, 4]}, {"cancel": True}):
        state = server.step(step, taken=False)
        check(state["refused"][-1]["error"], f"refused {step} without a reason")
    check(state["wait"] is None and not state["dialogs"], "a refused step left something behind")


def case_change(server, taken):
    step = {"menu": "To Lowercase"}
    state = server.step(step)
    taken.append(step)
    state = server.wait_state("the case change", lambda s: s["undo"]["entries"] and
                              s["undo"]["entries"][-1]["title"] == "To Lowercase")
    texts = {id: e.get("text") for id, e in elements(state).items()}
    check(texts == {"t1": "entrance hall", "t2": "Stair B", "l1": "riser 17 cm", "w1": None},
          f"the texts after To Lowercase: {texts}")
    check(state["undo"]["entries"][-1] == {
        "title": "To Lowercase", "count": 2,
        "changes": [{"id": "t1", "before": "Entrance Hall", "after": "entrance hall"},
                    {"id": "l1", "before": "Riser 17 cm", "after": "riser 17 cm"}]},
          f"the undo history's change: {state['undo']['entries'][-1]}")
    check(state["undo"]["done"] == len(state["undo"]["entries"]), f"the undo history: {state['undo']}")

    # The host's Undo and Redo: the texts go back and forth, and the stream
    # shows the elements they changed; one more redo than there is is refused.
    done = state["undo"]["done"]
    server.step({"undo": 1})
    state = server.wait_state("the undo", lambda s: s["undo"]["done"] == done - 1)
    check(elements(state)["t1"]["text"] == "Entrance Hall" and elements(state)["l1"]["text"] == "Riser 17 cm",
          f"after the undo: {elements(state)['t1']['text']!r}, {elements(state)['l1']['text']!r}")
    check(len(state["undo"]["entries"]) == done, f"the undone change left the history: {state['undo']}")
    server.step({"redo": 1})
    state = server.wait_state("the redo", lambda s: s["undo"]["done"] == done)
    check(elements(state)["t1"]["text"] == "entrance hall", f"after the redo: {elements(state)['t1']['text']!r}")
    state = server.step({"redo": 1}, taken=False)
    check("redo" in state["refused"][-1]["error"] and state["problems"] == [],
          f"a redo with nothing undone: refused {state['refused'][-1]}, problems {state['problems']}")
    taken += [{"undo": 1}, {"redo": 1}]


def align(server, taken):
    step = {"menu": "Align..."}
    server.step(step)
    taken.append(step)
    state = server.wait_state("the Align palette", lambda s: any(d["title"] == "Align" for d in s["dialogs"]))
    palette = dialog(state, "Align")
    check(palette["modal"] is False and state["wait"] is None, "the Align palette is modal or makes the module wait")
    vertical = {"click": {"dialog": "Align", "item": 10}}

    # Cancelled at the first point.
    server.step(vertical)
    taken.append(vertical)
    state = server.wait_state("the first point asked", lambda s: s["wait"] is not None)
    check(state["wait"]["kind"] == "point" and state["wait"]["prompt"] == "Enter First Point on the align line.",
          f"the wait: {state['wait']}")
    check(dialog(state, "Align")["busy"] is True, "the palette is not busy while its command waits")
    check_save_blocked(server, "while the module waits for a point")
    # A click on the busy palette (a stale tab's, say) is refused at its
    # turn, not the module's problem.
    for stale in ({"click": {"dialog": "Align", "anchor": 4}}, vertical):
        state = server.step(stale, taken=False)
        check("busy" in state["refused"][-1]["error"], f"the click on the busy palette: {state['refused'][-1]}")
    check(state["problems"] == [], f"a click on the busy palette made problems: {state['problems']}")
    server.step({"cancel": True})
    taken.append({"cancel": True})
    state = server.wait_state("the cancel", lambda s: s["wait"] is None and not dialog(s, "Align")["busy"])
    check(state["undo"]["entries"][-1] == {"title": "Align Vertical", "count": 0, "changes": []},
          f"after the cancel: {state['undo']['entries'][-1]}")

    # Refused: the two points are too close together; the alert waits for its button.
    server.step(vertical)
    server.step({"point": [0, 0]})
    state = server.wait_state("the line asked", lambda s: s["wait"] and s["wait"]["kind"] == "line")
    check(state["wait"]["prompt"] == "Complete align line." and state["wait"]["from"] == [0, 0],
          f"the line's wait: {state['wait']}")
    server.step({"lineEnd": [0.00005, 0.00005]})
    taken += [vertical, {"point": [0, 0]}, {"lineEnd": [0.00005, 0.00005]}]
    state = server.wait_state("the alert", lambda s: s["alert"] is not None)
    check(state["alert"]["message"] == "Points are too close together" and state["alert"]["buttons"] == ["Ok"],
          f"the alert: {state['alert']}")
    answer = server.post("/api/step", {"select": []})
    check(answer.status == 409 and answer.json().get("error"), f"a step while the alert waits answered {answer}")
    check_save_blocked(server, "while the alert waits")
    server.post("/api/alert", {"button": 1}, 202)
    state = server.wait_state("the alert answered",
                              lambda s: s["alert"] is None and s["wait"] is None and not dialog(s, "Align")["busy"])
    answer = server.post("/api/alert", {"button": 1})
    check(answer.status == 409, f"an alert answer with no alert shown: {answer}")

    # Done: the selected text and label move in x onto the line, the wall stays.
    before = elements(state)
    for step in (vertical, {"point": [100, 0]}, {"lineEnd": [100, 50]}):
        server.step(step)
        taken.append(step)
    state = server.wait_state("the align done", lambda s: s["wait"] is None and len(s["undo"]["entries"]) == 4 and
                              s["undo"]["entries"][-1]["changes"])
    moves = {change["id"]: change["moved"] for change in state["undo"]["entries"][-1]["changes"]}
    check(set(moves) == {"t1", "l1"} and all(dy == 0 for dx, dy in moves.values()),
          f"the vertical align moved {moves}")
    after = elements(state)
    for id, element in after.items():
        dx, dy = moves.get(id, (0, 0))
        expected = [before[id]["box"][0] + dx, before[id]["box"][1] + dy, before[id]["box"][2] + dx,
                    before[id]["box"][3] + dy]
        check(all(abs(a - b) < 1e-9 for a, b in zip(element["box"], expected)),
              f"{id}: the box is {element['box']}, the undo history says {expected}")
    check(abs(after["t1"]["box"][0] - 100) < 1e-9 and abs(after["l1"]["box"][0] - 100) < 1e-9,
          f"the default anchor (top left) is not on the line x = 100: {after['t1']['box']}, {after['l1']['box']}")

    # The host asks the palette to close.
    close = {"control": {"dialog": "Align", "message": 1}}
    server.step(close)
    taken.append(close)
    server.wait_state("the palette closed", lambda s: not s["dialogs"])


def undo_at_once(server, taken):
    """An undo of every change, sent the moment its command is sent (the
    command queued, or taken and not yet run) or the moment the page is shown
    the command's change, is taken at its turn: never refused for a change
    the server had not counted yet."""
    for i in range(6):
        done = server.state()["undo"]["done"]
        menu = {"menu": "To Uppercase" if i % 2 == 0 else "To Lowercase"}
        server.post("/api/step", menu, 202)
        taken.append(menu)
        if i % 3 == 2:
            server.wait_state("the change shown", lambda s, n=len(taken): len(s["taken"]) == n)
        server.post("/api/step", {"undo": done + 1}, 202)
        server.post("/api/step", {"redo": done + 1}, 202)
        taken += [{"undo": done + 1}, {"redo": done + 1}]
        state = server.wait_state("the undo and redo taken", lambda s, n=len(taken): len(s["taken"]) == n)
        ours = ({"undo": done + 1}, {"redo": done + 1})
        check(state["undo"]["done"] == done + 1 and all(entry["step"] not in ours for entry in state["refused"]),
              f"the undo and redo of {done + 1}: {state['undo']['done']} done, refused {state['refused'][-1:]}")


def check_saved(server, args, taken, start):
    name, saved = server.save()
    check(name == "session-plan-session.json", f"Save's file name is {name!r}")
    path = os.path.join(args.out, name)
    with open(path, "w") as file:
        json.dump(saved, file, indent=1)

    check([e["id"] for e in saved["plan"]] == [e["id"] for e in start["plan"]]
          and [e.get("box") for e in saved["plan"]] == [e.get("box") for e in start["plan"]]
          and [e.get("text") for e in saved["plan"]] == [e.get("text") for e in start["plan"]],
          f"the saved plan is not the scenario's: {saved['plan']}")
    check(saved.get("selection") == start["selection"], f"the saved selection is {saved.get('selection')}")
    actions = [step for step in saved["steps"] if "expect" not in step]
    check(actions == taken, "the saved steps are not the steps taken:\n"
          f"saved {json.dumps(actions)}\ntaken {json.dumps(taken)}")
    check([entry["step"] for entry in server.state()["taken"]] == taken,
          "the state's steps are not the steps taken")
    named = set()
    for step in saved["steps"]:
        named |= set(step.get("expect", {}))
    named |= set(saved.get("expectAtEnd", {}))
    missing = {"trace", "texts", "boxes", "undo", "opened"} - named
    check(not missing, f"the saved expectations never name {sorted(missing)}")
    replay(args, path, "session")


def calls(server, expect=200, **parameters):
    query = "&".join(f"{name}={urllib.parse.quote(str(value))}" for name, value in parameters.items())
    answer = server.request("GET", "/api/calls?" + query)
    check(answer.status == expect, f"GET /api/calls?{query} answered {answer}, not {expect}")
    return answer.json()


def check_calls(args):
    """serve --calls: an align's calls through GET /api/calls, whole, in
    pages and filtered by entry, element and step; the stream carries only
    their count; bad parameters get 400 with what is wrong."""
    with Server(args, "calls", scenario=PLAN, extra=["--calls"]) as server:
        steps = [{"menu": "Align..."}, {"click": {"dialog": "Align", "item": 10}}, {"point": [100, 0]},
                 {"lineEnd": [100, 50]}]
        for step in steps:
            state = server.step(step)
        state = server.wait_state("the align done", lambda s: s["wait"] is None and s["undo"]["entries"])
        deltas = [data for event, _, data in server.stream().messages if event == "delta" and "calls" in data]
        check(deltas and all(sorted(d["calls"]) == ["count", "recorded"] for d in deltas),
              f"a delta carries more of the calls than their count: {deltas[-1:]}")
        count = state["calls"]["count"]
        whole = calls(server, count=1000)
        check(state["calls"]["recorded"] is True and whole["count"] == whole["total"] == count > 20 and
              [c["n"] for c in whole["calls"]] == list(range(1, count + 1)),
              f"the calls: {state['calls']}, the answer's count {whole['count']}, total {whole['total']}")
        lines = [c["line"] for c in whole["calls"]]
        check(lines[0].startswith("start-up 10 ACAPI_Register_Menu("), f"the first call: {lines[0]}")
        page = calls(server, **{"from": count - 2, "count": 10})
        check([c["line"] for c in page["calls"]] == lines[-2:] and calls(server, **{"from": count})["calls"] == [],
              f"the last page: {page}")
        # The align's step: the line's second point (its number as "taken" counts).
        last = len(state["taken"])
        of_step = calls(server, step=last)
        check(of_step["total"] > 0 and all(c["line"].startswith(f"/steps/{last - 1} ") for c in of_step["calls"]),
              f"the calls of step {last}: {of_step['calls'][:3]}")
        for entry in ("73", "neigselector", "ACAPI_NeigSelector"):
            found = calls(server, entry=entry)
            check(found["total"] > 0 and all(c["entry"] == 73 and "'NTOE'" in c["line"] for c in found["calls"]),
                  f"entry={entry}: {found}")
        moved = calls(server, element="t1")["calls"]
        check(any("'CABO'" in c["line"] for c in moved) and any("'DRAG'" in c["line"] for c in moved) and
              all(re.search(r"[iI]ndex=1\b", c["line"]) for c in moved),
              f"the calls of t1: {[c['line'] for c in moved]}")
        drags = calls(server, element="w1", entry="Element_Edit")
        check(drags["total"] == 0, f"the wall, not selected, was dragged: {drags['calls']}")
        check(calls(server, element="nothing")["total"] == 0, "an unknown element has calls")
        for parameters, name in (({"count": 1001}, "count"), ({"count": -1}, "count"), ({"count": ""}, "count"),
                                 ({"from": "x"}, "from"), ({"from": "1e3"}, "from"), ({"step": "abc"}, "step"),
                                 ({"step": -2}, "step"), ({"from": 2**40}, "from")):
            error = calls(server, 400, **parameters).get("error", "")
            check(f"the parameter {name} " in error, f"{parameters}: the error {error!r}")
        answer = server.request("GET", "/api/calls", token=False)
        check(answer.status == 403, f"/api/calls without the token answered {answer}")
        server.quit_and_check()


def check_interrupt(args):
    """Ctrl-C (SIGINT) with the palette open ends the session as a quit does:
    the dialog closed, the module released and unloaded, exit status 0."""
    with Server(args, "interrupt") as server:
        server.step({"menu": "Align..."})
        server.wait_state("the Align palette", lambda s: any(d["title"] == "Align" for d in s["dialogs"]))
        server.process.send_signal(signal.SIGINT)
        server.wait_exit(0)
        summary = server.stderr_tail()
        check("ReleaseAddOn" in summary and "problems" not in summary,
              f"after SIGINT the summary does not show a clean release:\n{summary}")


def test():
    args = arguments(__doc__)
    if args.serve_windows:
        print("serving with the Windows build under Wine")
    with open(PLAN) as file:
        start = json.load(file)
    taken = []
    with Server(args, "session", scenario=PLAN) as server:
        state = server.state()
        check(state["scenario"] == "session-plan" and state["taken"] == [] and state["canSave"] is True,
              f"the start: scenario {state['scenario']!r}, steps {state['taken']}, canSave {state['canSave']}")
        check(state["selection"] == start["selection"], f"the start's selection: {state['selection']}")
        unrecorded = calls(server)
        check(state["calls"] == {"recorded": False, "count": 0} and unrecorded["recorded"] is False and
              unrecorded["calls"] == [], f"calls without --calls: {state['calls']}, {unrecorded}")
        check_stream(server)
        taken += [{"select": ["t2"]}, {"select": ["t1", "l1"]}]
        about_box(server, taken)
        case_change(server, taken)
        align(server, taken)
        check_catch_up(server)
        undo_at_once(server, taken)
        state = server.state()
        check(state["problems"] == [], f"problems: {state['problems']}")
        check_saved(server, args, taken, start)
        server.quit_and_check()
    check_calls(args)
    # Wine passes no Ctrl-C to a program without a console.
    if not args.serve_windows:
        check_interrupt(args)


if __name__ == "__main__":
    main(test)
