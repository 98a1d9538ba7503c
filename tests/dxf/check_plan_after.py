#!/usr/bin/python3
"""Reads a run's plan-after.dxf back with ezdxf, a second reader, and checks
it against the drawing the run started from and the run's result.json.

Usage: check_plan_after.py SOURCE.dxf OUT_FOLDER

- plan-after.dxf reads, and holds every entity of the source;
- each element whose text the run changed (the run made it capitals, or
  small letters when its last case change was To Lowercase): its entity's
  text as ezdxf reads it (caret notation, TEXT's and MTEXT's codes) is the
  old one with its ASCII letters changed, every other character (those the
  drawing's code page lacks too) as it was; an MTEXT keeps its formatting:
  ezdxf's MTextParser gives the same pieces with the same properties;
- each entity an element carries (its own, an insert's attributes, a
  leader's annotation): every point moved by the sum of the moves of the
  elements that carry it (an attribute moved with its insert and on its own
  moves by both);
- every other line of the file is as it was, byte for byte.

Elements are found in ezdxf's reading by the id the host gives them: the
entity's handle, or "line-N" (N the line of its 0 group) for an entity
without one (R12), whose ids the source's ENTITIES section gives in the
order ezdxf keeps the model space (each insert followed by its
attributes). A move must leave the directions among an entity's points (an
ellipse's axis, a hatch's ellipse edges' axes and spline edges' tangents,
an MTEXT's direction) as they were.
"""

import json
import os
import re
import sys

import ezdxf

UNICODE = re.compile(r"\\U\+([0-9A-Fa-f]{4})")
OWNED = (b"VERTEX", b"SEQEND", b"ATTRIB")


DIMENSIONS = ("DIMENSION", "ARC_DIMENSION", "LARGE_RADIAL_DIMENSION")


def ascii_case(text, lower=False):
    """What To Uppercase (To Lowercase) makes of a text: its ASCII letters
    capitals (small letters)."""
    return "".join((c.lower() if lower else c.upper()) if c.isascii() else c for c in text)


def unicode_decoded(text):
    # ezdxf 0.18 leaves "\U+03a9" (as it writes it) as it stands.
    return UNICODE.sub(lambda m: chr(int(m.group(1), 16)), text)


def content(entity):
    """The entity's text value read MTEXT's way; None for a TEXT or an
    ATTRIB, whose codes are TEXT's."""
    kind = entity.dxftype()
    if kind == "MTEXT":
        return entity.text
    if kind == "MULTILEADER":
        return entity.context.mtext.default_content
    if kind in DIMENSIONS:
        return entity.dxf.text
    return None


def plain(entity):
    kind = entity.dxftype()
    if kind in ("TEXT", "ATTRIB"):
        return unicode_decoded(ezdxf.tools.text.plain_text(entity.dxf.text))
    if kind in ("MTEXT", "MULTILEADER") + DIMENSIONS:
        return ezdxf.tools.text.plain_mtext(unicode_decoded(content(entity)))
    raise AssertionError("no text in %s" % kind)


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
    if kind == "POLYLINE":
        return [tuple(v.dxf.location)[:2] for v in entity.vertices]
    if kind == "LINE":
        return [tuple(entity.dxf.start)[:2], tuple(entity.dxf.end)[:2]]
    if kind in ("CIRCLE", "ARC"):
        return [tuple(entity.dxf.center)[:2]]
    if kind in ("INSERT", "TEXT", "MTEXT", "ATTRIB", "TOLERANCE"):
        return [tuple(entity.dxf.insert)[:2]]
    if kind == "POINT":
        return [tuple(entity.dxf.location)[:2]]
    if kind == "HATCH":
        places = []
        for path in entity.paths:
            if hasattr(path, "vertices"):
                places += [(v[0], v[1]) for v in path.vertices]
                continue
            for edge in path.edges:
                kind = type(edge).__name__
                if kind == "LineEdge":
                    places += [edge.start, edge.end]
                elif kind in ("ArcEdge", "EllipseEdge"):
                    places.append(edge.center)
                elif kind == "SplineEdge":
                    places += list(edge.control_points) + list(edge.fit_points)
        return [(p[0], p[1]) for p in places]
    if kind == "XLINE":
        return [tuple(entity.dxf.start)[:2]]
    if kind == "LEADER":
        return [tuple(v)[:2] for v in entity.vertices]
    return []


def directions(entity):
    """What a move leaves as it is: directions and axes among the points."""
    kind = entity.dxftype()
    if kind == "HATCH":
        found = []
        for path in entity.paths:
            for edge in getattr(path, "edges", []):
                if type(edge).__name__ == "EllipseEdge":
                    found.append(edge.major_axis)
                elif type(edge).__name__ == "SplineEdge":
                    found += [edge.start_tangent, edge.end_tangent]
        return [tuple(v)[:2] for v in found if v is not None]
    if kind == "ELLIPSE":
        return [tuple(entity.dxf.major_axis)[:2]]
    if kind == "MTEXT" and entity.dxf.hasattr("text_direction"):
        return [tuple(entity.dxf.text_direction)[:2]]
    if kind in ("XLINE", "RAY"):
        return [tuple(entity.dxf.unit_vector)[:2]]
    if kind == "TOLERANCE":
        return [tuple(entity.dxf.x_axis_vector)[:2]]
    return []


def records(lines):
    """The source's records as (line of the 0 group from 0, type, id, owner's
    id), in order, and the section each stands in; an owned record's owner
    is the record it follows. A model space entity whose handle one before
    it has too is named by its line, as the host names it."""
    out, section, owner, i = [], None, None, 0
    seen = set()
    while i + 1 < len(lines):
        if lines[i].strip() != b"0":
            i += 2
            continue
        kind = lines[i + 1].strip()
        j, handle, paper, name = i + 2, None, False, None
        while j + 1 < len(lines) and lines[j].strip() != b"0":
            code = lines[j].strip()
            if code == b"5" and handle is None:
                handle = lines[j + 1].strip().decode("ascii")
            elif code == b"67" and lines[j + 1].strip() == b"1":
                paper = True
            elif code == b"2" and name is None:
                name = lines[j + 1].strip()
            j += 2
        if kind == b"SECTION":
            section = name
        elif kind == b"ENDSEC":
            section = None
        ident = handle if handle is not None else "line-%d" % (i + 1)
        if section == b"ENTITIES" and not paper and kind not in (b"VERTEX", b"SEQEND") and handle is not None:
            if handle in seen:
                ident = "line-%d" % (i + 1)
            seen.add(handle)
        if kind not in OWNED:
            owner = ident
        out.append({"line": i, "end": j, "type": kind, "id": ident, "handle": handle,
                    "owner": owner if kind in OWNED else None,
                    "section": section, "paper": paper})
        i = j
    return out


def by_id(doc, recs):
    """The host's id of each model space entity and attribute -> ezdxf's
    entity: by handle, and those without one (or whose handle ezdxf did not
    keep, or another entity has too) in the order ezdxf keeps them."""
    wanted = [r for r in recs if r["section"] == b"ENTITIES" and not r["paper"]
              and r["type"] not in (b"SECTION", b"VERTEX", b"SEQEND")]
    repeated = set(r["handle"] for r in wanted if r["id"].startswith("line-") and r["handle"] is not None)
    found, loose = {}, []
    for r in wanted:
        # ezdxf gives an R12 drawing's entities handles of its own, and keeps
        # one entity of a handle two records have (the last).
        entity = doc.entitydb.get(r["id"])
        if not r["id"].startswith("line-") and r["id"] not in repeated and entity is not None and \
                entity.dxftype() == r["type"].decode("ascii", "replace"):
            found[r["id"]] = entity
        else:
            loose.append(r)
    if loose:
        known = set(id(e) for e in found.values())
        flat = []
        for e in doc.modelspace():
            flat.append(e)
            if e.dxftype() == "INSERT":
                flat.extend(e.attribs)
        flat = [e for e in flat if id(e) not in known]
        if len(loose) != len(flat):
            raise AssertionError("the source has %d model space entities without a handle, ezdxf %d" % (
                len(loose), len(flat)))
        found.update((r["id"], e) for r, e in zip(loose, flat))
    for r in wanted:
        if r["type"].decode("ascii", "replace") != found[r["id"]].dxftype():
            raise AssertionError("%s: a %s in the source, a %s to ezdxf" % (r["id"], r["type"],
                                                                           found[r["id"]].dxftype()))
    return found


def main():
    source, out = sys.argv[1], sys.argv[2]
    after_path = os.path.join(out, "plan-after.dxf")
    old_lines = open(source, "rb").read().split(b"\n")
    new_lines = open(after_path, "rb").read().split(b"\n")
    recs = records(old_lines)
    before_doc, after_doc = ezdxf.readfile(source), ezdxf.readfile(after_path)
    before, after = by_id(before_doc, recs), by_id(after_doc, recs)
    ids_of = {id(e): k for k, e in before.items()}
    result = json.load(open(os.path.join(out, "result.json"), encoding="utf-8", errors="surrogateescape"))
    # The last case change decides what the texts are now.
    titles = [change["title"] for change in result["undo"] if change["title"] in ("To Uppercase", "To Lowercase")]
    lower = bool(titles) and titles[-1] == "To Lowercase"
    # planBefore holds the elements the run changed; the rest are as planAfter holds them.
    was = {e["id"]: e for e in result["planBefore"]["elements"]}
    now = {e["id"]: e for e in result["planAfter"]["elements"]}
    failures = []
    changed = set()
    moves = {}
    texts = moved = 0
    for ident, element in now.items():
        old = was.get(ident, element)
        entity_before, entity_after = before.get(ident), after.get(ident)
        if entity_before is None or entity_after is None or entity_after.dxftype() != entity_before.dxftype():
            failures.append("%s: not in plan-after.dxf as it was" % ident)
            continue
        carried = [ident]
        if entity_before.dxftype() == "INSERT":
            carried += [ids_of[id(a)] for a in entity_before.attribs]
        annotation = None
        if entity_before.dxftype() == "LEADER" and entity_before.dxf.hasattr("annotation_handle"):
            annotation = entity_before.dxf.annotation_handle
            if annotation in before:
                carried.append(annotation)
        if element.get("text") != old.get("text"):
            texts += 1
            target = annotation if annotation in before else ident
            changed.add(target)
            got, had = plain(after[target]), plain(before[target])
            if got != ascii_case(had, lower):
                failures.append("%s: reads %r after, %r before" % (ident, got, had))
            if content(before[target]) is not None and \
                    formatting(after[target]) != formatting(before[target], lambda text: ascii_case(text, lower)):
                failures.append("%s: formatting %r became %r" % (ident, content(before[target]),
                                                                 content(after[target])))
        dx, dy = element["box"][0] - old["box"][0], element["box"][1] - old["box"][1]
        if dx or dy:
            moved += 1
            for part in carried:
                x, y = moves.get(part, (0.0, 0.0))
                moves[part] = (x + dx, y + dy)
    for part, (dx, dy) in moves.items():
        changed.add(part)
        for (x0, y0), (x1, y1) in zip(points(before[part]), points(after[part])):
            if abs(x0 + dx - x1) > 1e-6 or abs(y0 + dy - y1) > 1e-6:
                failures.append("%s (%s): (%r, %r) moved to (%r, %r), not by (%r, %r)" % (
                    part, before[part].dxftype(), x0, y0, x1, y1, dx, dy))
                break
        for (x0, y0), (x1, y1) in zip(directions(before[part]), directions(after[part])):
            if abs(x0 - x1) > 1e-9 or abs(y0 - y1) > 1e-9:
                failures.append("%s (%s): the direction (%r, %r) became (%r, %r) in a move" % (
                    part, before[part].dxftype(), x0, y0, x1, y1))
                break
    # Every line outside the changed entities is as it was (a polyline's
    # vertices and its SEQEND are its own).
    if len(old_lines) != len(new_lines):
        failures.append("plan-after.dxf has %d lines, the source %d" % (len(new_lines), len(old_lines)))
    else:
        owner_of = {}
        for r in recs:
            for line in range(r["line"], r["end"]):
                owner_of[line] = r["owner"] if r["type"] in (b"VERTEX", b"SEQEND") else r["id"]
        for i, (a, b) in enumerate(zip(old_lines, new_lines)):
            if a != b and owner_of.get(i) not in changed:
                failures.append("line %d changed outside a changed entity (%s): %r -> %r" % (
                    i + 1, owner_of.get(i), a[:80], b[:80]))
                break
    for failure in failures[:20]:
        print(failure)
    print("plan-after.dxf: %d texts changed, %d elements moved, %d failures" % (texts, moved, len(failures)))
    if not texts and not moved:
        print("nothing was changed: the scenario did not work the drawing")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
