"""zarik-host serve on a drawing: the summary names what was read, a case
change of its texts through the page's API, and Save as scenario gives a file
that replays green, though some of the drawing's texts are not UTF-8 once held
in code page 1252 (the saved checks leave those out and say so).

The saved file names its drawing relative to itself, as a scenario file does,
so that it replays where it belongs whatever folder it was downloaded to:
served as a drawing, it names the drawing by its file name and replays beside
it; served as a scenario that names a drawing, it names it as the scenario
does and replays beside the scenario. Each is replayed after its folder has
moved, from another current folder; the folders' names are not ASCII.

    serve_drawing_test.py --host HOST --out OUT --drawing floor.dxf
"""

import json
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve"))

from serve_session import Server, arguments, check, replay  # noqa: E402


def session(args, label, served):
    """Serves served (a drawing or a scenario), upper-cases its texts, saves:
    answers the saved file's name and its scenario."""
    with Server(args, label, scenario=served) as server:
        server.step({"select": {"type": "text"}})
        state = server.step({"menu": "To Uppercase"})
        check(not state["problems"], f"problems: {state['problems']}")
        name, saved = server.save()
        server.quit_and_check()
    with open(os.path.join(args.out, label + ".stderr"), encoding="utf-8", errors="replace") as log:
        check("plan from " in log.read(), "serve's summary does not say what was read from the drawing")
    check("Not checked, as they are not UTF-8" in saved["description"],
          f"the saved description is {saved['description']!r}")
    return name, saved


def save_beside(folder, name, saved):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as file:
        json.dump(saved, file, ensure_ascii=False)


def moved(args, folder):
    """folder moved to OUT/moved/, as a project folder is moved or checked out elsewhere."""
    target = os.path.join(args.out, "moved", os.path.basename(folder))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    os.rename(folder, target)
    return target


def main():
    args = arguments(__doc__, lambda parser: parser.add_argument("--drawing", required=True))

    # Served as a drawing, by its whole path.
    folder = os.path.join(args.out, "Grundriß façade")
    os.makedirs(folder)
    drawing = os.path.join(folder, "plan é.dxf")
    shutil.copyfile(args.drawing, drawing)
    name, saved = session(args, "drawing", drawing)
    check(name == "plan é-session.json", f"the saved file is named {name!r}")
    check(saved["plan"] == {"dxf": "plan é.dxf"}, f"the saved plan is {saved['plan']!r}, not the drawing's file name")
    save_beside(folder, name, saved)
    folder = moved(args, folder)
    replay(args, os.path.join(folder, name), "drawing")

    # Served as a scenario that names a drawing in a folder below it.
    project = os.path.join(args.out, "Büro ü")
    os.makedirs(os.path.join(project, "zeichnungen"))
    shutil.copyfile(args.drawing, os.path.join(project, "zeichnungen", "plan é.dxf"))
    scenario = os.path.join(project, "büro.json")
    with open(scenario, "w", encoding="utf-8") as file:
        json.dump({"description": "A drawing below its scenario.", "plan": {"dxf": "zeichnungen/plan é.dxf"},
                   "steps": []}, file, ensure_ascii=False)
    name, saved = session(args, "scenario", scenario)
    check(saved["plan"] == {"dxf": "zeichnungen/plan é.dxf"},
          f"the saved plan is {saved['plan']!r}, not the scenario's")
    save_beside(project, name, saved)
    project = moved(args, project)
    replay(args, os.path.join(project, name), "scenario")
    print("serve on a drawing: the saved sessions name their drawing relative to themselves and replay green")


if __name__ == "__main__":
    main()
