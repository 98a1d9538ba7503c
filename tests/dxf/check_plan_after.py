#!/usr/bin/python3
"""Reads a run's plan-after.dxf back with ezdxf, a second reader, and checks
it against the drawing the run started from and the run's result.json.

Usage: check_plan_after.py SOURCE.dxf OUT_FOLDER

- plan-after.dxf reads, and holds every entity of the source, by handle;
- each element whose text the run changed (the run made it capitals, or
  small letters when its last case change was To Lowercase): its entity's
  text as ezdxf reads it (caret notation, TEXT's and MTEXT's codes) is the
  old one with its ASCII letters changed, every other character (those the
  drawing's code page lacks too) as it was; an MTEXT keeps its formatting:
  ezdxf's MTextParser gives the same pieces with the same properties;
- each element the run moved: every point of its entities moved by the
  element's move;
- every other line of the file is as it was, byte for byte.
"""

import json
import os
import re
import sys

import ezdxf

UNICODE = re.compile(r"\\U\+([0-9A-Fa-f]{4})")


def ascii_case(text, lower=False):
    """What To Uppercase (To Lowercase) makes of a text: its ASCII letters
    capitals (small letters)."""
    return "".join((c.lower() if lower else c.upper()) if c.isascii() else c for c in text)


def unicode_decoded(text):
    # ezdxf 0.18 leaves "\U+03a9" (as it writes it) as it stands.
    return UNICODE.sub(lambda m: chr(int(m.group(1), 16)), text)


def content(entity):
    """The entity's text value; None for a TEXT, whose codes are TEXT's."""
    kind = entity.dxftype()
    if kind == "MTEXT":
        return entity.text
    if kind == "MULTILEADER":
        return entity.context.mtext.default_content
    return None


def plain(entity):
    if entity.dxftype() == "TEXT":
        return unicode_decoded(ezdxf.tools.text.plain_text(entity.dxf.text))
    if entity.dxftype() in ("MTEXT", "MULTILEADER"):
        return ezdxf.tools.text.plain_mtext(unicode_decoded(content(entity)))
    raise AssertionError("no text in %s" % entity.dxftype())


def formatting(entity, case=lambda text: text):
    """An MTEXT's pieces as ezdxf's MTextParser reads them, each with its
    properties, a word's or a stack's characters as case makes them."""
    pieces = []
    for token in ezdxf.tools.text.MTextParser(unicode_decoded(content(entity))):
        data = token.data
        if isinstance(data, str):
            data = case(data)
        elif isinstance(data, tuple):
            data = tuple(case(part) for part in data)
        pieces.append((token.type, token.ctx, data))
    return pieces


def points(entity):
    kind = entity.dxftype()
    if kind == "LWPOLYLINE":
        return [(p[0], p[1]) for p in entity.get_points()]
    if kind == "LINE":
        return [tuple(entity.dxf.start)[:2], tuple(entity.dxf.end)[:2]]
    if kind in ("CIRCLE", "ARC"):
        return [tuple(entity.dxf.center)[:2]]
    if kind in ("INSERT", "TEXT", "MTEXT", "POINT"):
        return [tuple(entity.dxf.insert if kind != "POINT" else entity.dxf.location)[:2]]
    if kind == "HATCH":
        return [(v[0], v[1]) for path in entity.paths for v in path.vertices]
    if kind == "XLINE":
        return [tuple(entity.dxf.start)[:2]]
    if kind == "LEADER":
        return [tuple(v)[:2] for v in entity.vertices]
    return []


def main():
    source, out = sys.argv[1], sys.argv[2]
    after_path = os.path.join(out, "plan-after.dxf")
    before = ezdxf.readfile(source)
    after = ezdxf.readfile(after_path)
    result = json.load(open(os.path.join(out, "result.json"), encoding="utf-8", errors="surrogateescape"))
    # The last case change decides what the texts are now.
    titles = [change["title"] for change in result["undo"] if change["title"] in ("To Uppercase", "To Lowercase")]
    lower = bool(titles) and titles[-1] == "To Lowercase"
    # planBefore holds the elements the run changed; the rest are as planAfter holds them.
    was = {e["id"]: e for e in result["planBefore"]["elements"]}
    now = {e["id"]: e for e in result["planAfter"]["elements"]}
    failures = []
    changed = set()
    texts = moves = 0
    for handle, element in now.items():
        old = was.get(handle, element)
        entity_before, entity_after = before.entitydb[handle], after.entitydb.get(handle)
        if entity_after is None or entity_after.dxftype() != entity_before.dxftype():
            failures.append("%s: not in plan-after.dxf as a %s" % (handle, entity_before.dxftype()))
            continue
        if element.get("text") != old.get("text"):
            changed.add(handle)
            texts += 1
            target = entity_before
            if entity_before.dxftype() == "LEADER":
                target = before.entitydb[entity_before.dxf.annotation_handle]
                changed.add(target.dxf.handle)
            target_after = after.entitydb[target.dxf.handle]
            got, had = plain(target_after), plain(target)
            if got != ascii_case(had, lower):
                failures.append("%s: reads %r after, %r before" % (handle, got, had))
            if content(target) is not None and \
                    formatting(target_after) != formatting(target, lambda text: ascii_case(text, lower)):
                failures.append("%s: formatting %r became %r" % (handle, content(target), content(target_after)))
        dx, dy = element["box"][0] - old["box"][0], element["box"][1] - old["box"][1]
        if dx or dy:
            changed.add(handle)
            moves += 1
            parts = [entity_before]
            if entity_before.dxftype() == "LEADER" and entity_before.dxf.hasattr("annotation_handle"):
                parts.append(before.entitydb[entity_before.dxf.annotation_handle])
            for part in parts:
                changed.add(part.dxf.handle)
                moved = points(after.entitydb[part.dxf.handle])
                for (x0, y0), (x1, y1) in zip(points(part), moved):
                    if abs(x0 + dx - x1) > 1e-6 or abs(y0 + dy - y1) > 1e-6:
                        failures.append("%s (%s): (%r, %r) moved to (%r, %r), not by (%r, %r)" % (
                            part.dxf.handle, part.dxftype(), x0, y0, x1, y1, dx, dy))
                        break
    # Every line outside the changed entities is as it was.
    old_lines = open(source, "rb").read().split(b"\n")
    new_lines = open(after_path, "rb").read().split(b"\n")
    if len(old_lines) != len(new_lines):
        failures.append("plan-after.dxf has %d lines, the source %d" % (len(new_lines), len(old_lines)))
    else:
        handle = None
        for i in range(0, len(old_lines) - 1, 2):
            if old_lines[i].strip() == b"0":
                handle = None
            elif old_lines[i].strip() == b"5" and handle is None:
                handle = old_lines[i + 1].strip().decode("ascii")
            if old_lines[i] != new_lines[i] or (old_lines[i + 1] != new_lines[i + 1] and handle not in changed):
                failures.append("line %d changed outside a changed entity (%s): %r -> %r" % (
                    i + 2, handle, old_lines[i + 1], new_lines[i + 1]))
                break
    for failure in failures[:20]:
        print(failure)
    print("plan-after.dxf: %d texts changed, %d elements moved, %d failures" % (texts, moves, len(failures)))
    if not texts and not moves:
        print("nothing was changed: the scenario did not work the drawing")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
