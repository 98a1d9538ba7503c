#!/usr/bin/python3
"""The host reads a drawing's texts as ezdxf reads them: values made of the
characters that matter to TEXT's and MTEXT's syntax (carets, backslashes,
codes and their arguments, braces, "%%"), random but the same every run,
each read by the host (TextProbe) and by ezdxf's plain_text and
plain_mtext, which must agree.

Usage: text_against_ezdxf.py PROBE [COUNT]

ezdxf shows some characters otherwise than it reads them, and both texts
are compared as ezdxf shows them: a tabulator as four spaces, other
control characters and no-break spaces as a space (the host's tabulator
too: ezdxf shows it as four spaces or, in a stack, one; an MTEXT's line
ends too, which a stack shows as a space), no line end at the end of an
MTEXT, no '^' at the end of a TEXT. Where the host reads otherwise
than ezdxf on purpose, the values here leave it out: "%%%" a percent sign
and "%%nnn" a character in a TEXT, as AutoCAD reads them; an MTEXT's '\'
at the very end, which ezdxf shows as a space and the host as nothing;
numbers with a ':' ("\H2:.5"), which ezdxf's pattern for a code's number
lets in (its "(:?" meant "(?:") and then fails to read; a TEXT's "%%" at
its very end, which ezdxf drops; NUL ("^@"), which the host holds as '?'
(its unit tests have it).
"""

import random
import re
import subprocess
import sys

from ezdxf.tools.text import caret_decode, plain_mtext, plain_text

ALPHABET = list("abxXeE012.;+-{}%% ^^^\\\\\\\\PSCcHAfLl~#/JI?N\t\xe9\xbb\xbd") + ["\\P", "\\S", "\\C1", "\\H2", "%%d", "^ ", "\\A"]


def shown(text, mtext):
    """A text as ezdxf's plain_text and plain_mtext show what they read."""
    if not mtext:
        return text.replace("\n", "").replace("\r", "").rstrip("^")
    spaced = "".join(" " if c == "\xa0" or ord(c) < 32 else c for c in text.rstrip("\n"))
    return re.sub(" +", " ", spaced).rstrip(" ")


def ezdxf_reads(value, mtext):
    return plain_mtext(value) if mtext else plain_text(value)


def main():
    probe = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    rng = random.Random(22)
    values = []
    while len(values) < count:
        value = "".join(rng.choice(ALPHABET) for _ in range(rng.randint(1, 12)))
        mtext = rng.random() < 0.7
        # The characters TEXT's codes are read over, as ezdxf reads them.
        chars = caret_decode(value).replace("\n", "").rstrip("^")
        if not mtext and ("%%%" in chars or chars.endswith("%%") or re.search("%%[0-9]{3}", chars)):
            continue  # AutoCAD's, not ezdxf's
        if mtext and value.endswith("\\"):
            continue
        values.append((value, mtext))
    lines = "".join("%s %s\n" % ("M" if m else "T", v.encode("cp1252").hex()) for v, m in values)
    answer = subprocess.run([probe], input=lines.encode("ascii"), stdout=subprocess.PIPE, check=True)
    hosts = answer.stdout.decode("ascii").split("\n")
    failures = 0
    for (value, mtext), host in zip(values, hosts):
        got = shown(bytes.fromhex(host).decode("cp1252", "replace"), mtext)
        try:
            want = shown(ezdxf_reads(value, mtext), mtext)
        except (TypeError, ValueError, IndexError):
            continue  # ezdxf fails on it (a stack ending in a backslash): nothing to compare
        if got != want:
            failures += 1
            if failures <= 20:
                print("%s %r: host %r, ezdxf %r" % ("MTEXT" if mtext else "TEXT", value, got, want))
    print("%d values read by the host and by ezdxf: %d differ" % (len(values), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
