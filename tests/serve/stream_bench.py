"""How fast zarik-host serve publishes on a large plan: the snapshot's time
and size, how long after each step's request its delta is out (a small
selection, To Uppercase, the palette, an align of every editable element),
and the server's peak memory (VmHWM). The plan is make_large_align.py's.

    stream_bench.py --host HOST --out DIR [--elements N] [--limits]

With --limits (the ctest run) it fails when a delta takes more than
--delta-limit seconds or the snapshot more than --snapshot-limit."""

import json
import os
import subprocess
import sys
import time

from serve_session import EventStream, Server, arguments, check, main

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "scenarios", "make_large_align.py")


def options(parser):
    parser.add_argument("--elements", type=int, default=10000)
    parser.add_argument("--limits", action="store_true", help="fail past the limits")
    parser.add_argument("--delta-limit", type=float, default=1.0)
    parser.add_argument("--snapshot-limit", type=float, default=2.0)


def memory(pid):
    """(VmRSS, VmHWM) in MiB of the process, or of its child (under Wine)."""
    figures = {}
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                figures[name] = int(value.split()[0]) / 1024
    return figures.get("VmRSS", 0), figures.get("VmHWM", 0)


def timed_step(server, stream, step, done=None):
    """Seconds from the step's request to the delta that shows it taken (and
    done(state), when given)."""
    count = len(stream.current()["taken"])
    seen = len(stream.messages)
    started = time.monotonic()
    server.post("/api/step", step, 202)
    stream.wait(f"the step {json.dumps(step)[:60]}",
                lambda s: len(s["taken"]) > count and (done is None or done(s)), 120)
    # The last message it took, as it arrived (not as this side applied it).
    return stream.arrivals[len(stream.messages) - 1] - started if len(stream.messages) > seen else 0.0


def test():
    args = arguments(__doc__, options)
    plan = os.path.join(args.out, f"large-{args.elements}.json")
    subprocess.run([sys.executable, GENERATOR, str(args.elements), plan], check=True)
    figures = {}
    with Server(args, "bench", scenario=plan, start_timeout=120) as server:
        started = time.monotonic()
        answer = server.request("GET", "/api/state")
        figures["snapshot s"] = time.monotonic() - started
        figures["snapshot MB"] = len(answer.body) / 1e6
        check(answer.status == 200 and len(answer.json()["elements"]) == args.elements, "the snapshot is not whole")
        stream = EventStream(server)
        started = time.monotonic()
        stream.current(60)
        figures["stream snapshot s"] = time.monotonic() - started
        figures["select 1 s"] = timed_step(server, stream, {"select": ["e1", "e2"]})
        selected = [f"e{i + 1}" for i in range(args.elements)]
        figures["select all s"] = timed_step(server, stream, {"select": selected})
        figures["To Uppercase s"] = timed_step(server, stream, {"menu": "To Uppercase"},
                                               lambda s: s["undo"]["entries"])
        figures["Align... s"] = timed_step(server, stream, {"menu": "Align..."}, lambda s: s["dialogs"])
        figures["vertical s"] = timed_step(server, stream, {"click": {"dialog": "Align", "direction": "vertical"}},
                                           lambda s: s["wait"])
        figures["point s"] = timed_step(server, stream, {"point": [500, 0]}, lambda s: s["wait"]["kind"] == "line")
        figures["align s"] = timed_step(server, stream, {"lineEnd": [500, 100]},
                                        lambda s: s["wait"] is None and len(s["undo"]["entries"]) == 2)
        sizes = [len(json.dumps(data)) for event, _, data in stream.messages if event == "delta"]
        figures["align delta MB"] = sizes[-1] / 1e6
        figures["select 1 again s"] = timed_step(server, stream, {"select": ["e3"]})
        rss, peak = memory(server.process.pid)
        figures["RSS MiB"], figures["peak RSS MiB"] = rss, peak
        # The stream's reader goes first: its parsing would slow this side.
        stream.close()
        started = time.monotonic()
        server.request("GET", "/api/state")
        figures["snapshot after s"] = time.monotonic() - started
        server.quit_and_check(timeout=120)
    print(f"{args.elements} elements: " + ", ".join(f"{name} {value:.3f}" for name, value in figures.items()))
    if args.limits:
        for name in ("select 1 s", "select 1 again s", "point s"):
            check(figures[name] < args.delta_limit, f"{name}: {figures[name]:.3f} s, above {args.delta_limit}")
        check(figures["snapshot s"] < args.snapshot_limit, f"the snapshot took {figures['snapshot s']:.3f} s")


if __name__ == "__main__":
    main(test)
