"""Checks the host's source layout: no file of platform/host includes,
directly or through others, a file that includes it back, and no source file
is longer than 500 lines but the tables that list entries.

    include_graph.py SOURCE_ROOT

Includes are resolved as the build resolves them: beside the including file,
then from platform/host, platform/include, platform/gsroot and platform/dg.
Exit 0 when the layout holds; else 1, with each cycle and each long file.
"""

import os
import re
import sys

LONGEST = 500
# Files that are tables of entries and may grow with them.
TABLES = set()

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def main():
    root = os.path.abspath(sys.argv[1])
    host = os.path.join(root, "platform", "host")
    search = [host] + [os.path.join(root, "platform", part) for part in ("include", "gsroot", "dg")]
    files = []
    for folder, _, names in os.walk(host):
        for name in names:
            if name.endswith((".h", ".cpp", ".js", ".css", ".html")):
                files.append(os.path.join(folder, name))

    def resolve(including, name):
        for base in [os.path.dirname(including)] + search:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    graph = {}
    for path in files:
        if not path.endswith((".h", ".cpp")):
            continue
        with open(path, encoding="utf-8") as file:
            text = file.read()
        targets = [resolve(path, name) for name in INCLUDE.findall(text)]
        graph[path] = [t for t in targets if t is not None and t.startswith(host + os.sep)]

    wrong = []
    # A cycle is a file reachable from one it includes.
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for target in graph.get(node, []):
            if state.get(target) == "open":
                cycle = stack[stack.index(target):] + [target]
                wrong.append("include cycle: " + " -> ".join(os.path.relpath(p, root) for p in cycle))
            elif target not in state:
                visit(target)
        stack.pop()
        state[node] = "done"

    for node in sorted(graph):
        if node not in state:
            visit(node)

    for path in sorted(files):
        relative = os.path.relpath(path, root)
        with open(path, encoding="utf-8") as file:
            lines = sum(1 for _ in file)
        if lines > LONGEST and relative not in TABLES:
            wrong.append("%s: %d lines, more than %d" % (relative, lines, LONGEST))

    for line in wrong:
        print(line)
    if wrong:
        return 1
    print("platform/host: %d files, no include cycle, none over %d lines" % (len(files), LONGEST))
    return 0


if __name__ == "__main__":
    sys.exit(main())
