"""zarik-host serve on a drawing: the summary names what was read, a case
change of its texts through the page's API, and Save as scenario gives a file
that replays green. The drawing's texts are held in code page 1252; the page
shows them as UTF-8 (a superscript two as itself, never U+FFFD), and the
saved file checks every one of them as UTF-8. The module's trace of them is
in code page 1252, so the saved checks leave the trace out and say so.

    serve_drawing_test.py --host HOST --out OUT --drawing floor.dxf
"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve"))

from serve_session import Server, arguments, check, elements  # noqa: E402


def main():
    args = arguments(__doc__, lambda parser: parser.add_argument("--drawing", required=True))
    with Server(args, "drawing", scenario=args.drawing) as server:
        server.step({"select": {"type": "text"}})
        state = server.step({"menu": "To Uppercase"})
        check(not state["problems"], f"problems: {state['problems']}")
        shown = [e["text"] for e in elements(state).values() if e.get("text")]
        check(any("M\u00b2" in text for text in shown), "the page shows no area in square metres (M\u00b2)")
        check(not any("\ufffd" in text for text in shown), "the page shows a text with U+FFFD")
        name, saved = server.save()
        server.quit_and_check()
    check(isinstance(saved["plan"], dict) and "dxf" in saved["plan"], f"the saved plan is {saved['plan']!r}")
    check(saved["description"].endswith("Not checked, as they are not UTF-8: the trace."),
          f"the saved description is {saved['description']!r}")
    texts = saved["steps"][-1]["expect"]["texts"]
    check(len(texts) == sum(1 for e in elements(state).values() if e["type"] in ("text", "label")),
          f"the saved session checks {len(texts)} texts, not every one")
    check(any("M\u00b2" in text for text in texts.values() if text), "the saved texts hold no M\u00b2")
    with open(os.path.join(args.out, "drawing.stderr"), encoding="utf-8", errors="replace") as log:
        check("plan from " in log.read(), "serve's summary does not say what was read from the drawing")
    path = os.path.join(args.out, name)
    with open(path, "w", encoding="utf-8") as file:
        json.dump(saved, file)
    replay = subprocess.run([args.host, "run", path, "--out", os.path.join(args.out, "replay")],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    check(replay.returncode == 0, f"the saved session replays with exit {replay.returncode}: "
          f"{replay.stderr.decode('utf-8', 'replace')[-2000:]}")
    print("serve on a drawing: the saved session replays green")


if __name__ == "__main__":
    main()
