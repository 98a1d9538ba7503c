"""zarik-host serve's tabs: the first tab to connect drives, the others
watch (their steps, alert answers, saves and quits get 409), any tab takes
over with POST /api/drive, every message names the driver, and the seat is
freed 5 s after the driver's stream closed, for the next tab that acts. A
stale tab's click on the busy palette is refused at its turn and the session
goes on to a clean end."""

import time

from serve_session import EventStream, Server, arguments, check, dialog, main

WATCHING = "another tab drives this session; take over to act"
DRIVER_GRACE = 5


def refused_as_watcher(server, tab):
    for path, body in (("/api/step", {"select": ["t1"]}), ("/api/alert", {"button": 1}),
                       ("/api/save", None), ("/api/quit", None)):
        answer = server.post(path, body, tab=tab)
        check(answer.status == 409 and answer.json().get("error") == WATCHING,
              f"{path} from the watching tab {tab} answered {answer}")


def drivers(stream):
    return [data["driver"] for event, _, data in stream.messages if event in ("snapshot", "delta")]


def test():
    args = arguments(__doc__)
    with Server(args, "tabs") as server:
        first = EventStream(server, tab="tab-A")
        check(first.current()["driver"] == "tab-A", f"the first tab does not drive: {first.current()['driver']}")
        second = EventStream(server, tab="tab-B")
        check(second.current()["driver"] == "tab-A", "a second tab took the seat by connecting")
        refused_as_watcher(server, "tab-B")
        # The step's own "tab" names the tab too.
        answer = server.post("/api/step", {"select": ["t1"], "tab": "tab-B"})
        check(answer.status == 409, f"a step naming the watching tab in its body answered {answer}")

        # The driver opens the palette and starts the align: the palette is busy.
        server.tab = "tab-A"
        server.step({"menu": "Align..."})
        server.step({"click": {"dialog": "Align", "direction": "vertical"}})
        state = server.wait_state("the first point asked", lambda s: s["wait"] is not None)
        check(dialog(state, "Align")["busy"], "the palette is not busy while the align waits")

        # B takes over; both streams learn it, and A is now the watcher.
        answer = server.post("/api/drive", tab="tab-B")
        check(answer.status == 200 and answer.json() == {"driver": "tab-B"}, f"POST /api/drive answered {answer}")
        for stream in (first, second):
            stream.wait("the new driver", lambda s: s["driver"] == "tab-B", 10)
        refused_as_watcher(server, "tab-A")
        check(server.request("POST", "/api/drive").status == 400, "POST /api/drive without a tab was not refused")

        # B's page still showed the palette idle: its click comes too late.
        server.tab = "tab-B"
        state = server.step({"click": {"dialog": "Align", "direction": "horizontal"}}, taken=False)
        check("busy" in state["refused"][-1]["error"] and state["problems"] == [],
              f"the stale click: refused {state['refused'][-1]}, problems {state['problems']}")
        server.step({"cancel": True})
        server.wait_state("the align cancelled", lambda s: s["wait"] is None and not dialog(s, "Align")["busy"])

        # B's stream goes: the seat stays B's for a while, then is free.
        second.close()
        closed = time.monotonic()
        first.wait("the seat freed", lambda s: s["driver"] is None, DRIVER_GRACE + 5)
        held = time.monotonic() - closed
        check(DRIVER_GRACE - 1 < held < DRIVER_GRACE + 3, f"the seat was freed {held:.1f} s after the stream closed")
        # The next tab that acts drives.
        server.tab = "tab-A"
        server.step({"control": {"dialog": "Align", "message": 1}})
        state = first.wait("A drives again", lambda s: s["driver"] == "tab-A", 10)
        check(drivers(first)[-1] == "tab-A" and all(d in ("tab-A", "tab-B", None) for d in drivers(first)),
              f"the drivers the stream named: {drivers(first)}")
        state = server.wait_state("the palette closed", lambda s: not s["dialogs"])
        check(state["problems"] == [], f"problems: {state['problems']}")
        server.quit_and_check()
        first.close()


if __name__ == "__main__":
    main(test)
