"""Checks the host's source layout: the folders of platform/host are its
layers, and the sources keep to them.

    layers.py SOURCE_ROOT

- Each folder of platform/host is one layer: its CMakeLists.txt declares it
  with zarik_host_layer(NAME LINKS ...), NAME being the folder's own, and the
  layers it links are the ones below it. No layer links, directly or through
  others, one that links it back. The files at the top are the program's
  (main.cpp, linked by zarik-host) and the build's alone.
- Every include between folders goes down: a file of one layer includes a
  header of another only when its layer links that one, directly or through
  the layers it links. So two front ends that link none of each other (bench,
  serve) include nothing of each other, and no layer includes the commands.
- No two units depend on each other, directly or through others: a unit is a
  source and its header of the same stem (ScenarioRunner.cpp with ScenarioRunner.h,
  or either alone), and it depends on every unit whose files its own files include.
- No file includes, directly or through others, a file that includes it back.
- No source file is longer than 500 lines.

Includes are resolved as the build resolves them: beside the including file,
then from platform/host (each layer's include folder holds its folder under
its own name), platform/include, platform/gsroot and platform/dg. Exit 0 when
the layout holds; else 1, with a line for each thing wrong.
"""

import os
import re
import sys

LONGEST = 500

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
LAYER = re.compile(r"zarik_host_layer\(\s*(\w+)(.*?)\)", re.S)
LINKS = re.compile(r"\bLINKS\b(.*?)(?:\bSOURCES\b|$)", re.S)
PROGRAM_LINK = re.compile(r"target_link_libraries\(\s*zarik-host\b(.*?)\)", re.S)
HOST_LIBRARY = re.compile(r"\bzarik_host_(\w+)\b")

SOURCES = (".h", ".cpp")
MEASURED = SOURCES + (".js", ".css", ".html")  # the files whose length is bounded
TOP_FILES = {"CMakeLists.txt"}
PROGRAM = "the program"


class Layout:
    """The layers of one tree, its sources and their includes."""

    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.host = os.path.join(self.root, "platform", "host")
        self.search = [self.host] + [os.path.join(self.root, "platform", part) for part in ("include", "gsroot", "dg")]
        self.wrong = []
        self.links = {}  # layer -> the layers it links
        self.files = []  # every source and page file of the host's layers
        self.includes = {}  # source -> the host files it includes
        self._read_layers()
        self._read_files()

    def relative(self, path):
        return os.path.relpath(path, self.root)

    # ---- the layers, from the build's declarations --------------------------

    def _read_layers(self):
        for name in sorted(os.listdir(self.host)):
            folder = os.path.join(self.host, name)
            if not os.path.isdir(folder):
                continue
            cmake = os.path.join(folder, "CMakeLists.txt")
            declared = []
            if os.path.isfile(cmake):
                with open(cmake, encoding="utf-8") as file:
                    declared = LAYER.findall(file.read())
            if not declared:
                if any(entry.endswith(SOURCES) for _, _, entries in os.walk(folder) for entry in entries):
                    self.wrong.append("platform/host/%s/ is no layer: its CMakeLists.txt declares none "
                                      "(zarik_host_layer(%s LINKS ...))" % (name, name))
                continue
            for layer, rest in declared:
                if layer != name:
                    self.wrong.append("platform/host/%s/CMakeLists.txt declares the layer %s, not %s"
                                      % (name, layer, name))
                links = LINKS.search(rest)
                self.links[name] = set(HOST_LIBRARY.findall(links.group(1))) if links else set()
        program = set()
        top = os.path.join(self.host, "CMakeLists.txt")
        if os.path.isfile(top):
            with open(top, encoding="utf-8") as file:
                for match in PROGRAM_LINK.findall(file.read()):
                    program |= set(HOST_LIBRARY.findall(match))
        self.links[PROGRAM] = program
        for layer, links in sorted(self.links.items()):
            for link in sorted(links - set(self.links)):
                self.wrong.append("layer %s links zarik_host_%s, which is no layer" % (layer, link))
        self.below = {layer: self._reachable(layer) for layer in self.links}
        for layer in sorted(self.links):
            if layer in self.below[layer]:
                self.wrong.append("layer %s links, through %s, a layer that links it back"
                                  % (layer, ", ".join(sorted(self.links[layer]))))

    def _reachable(self, layer):
        seen = set()
        stack = list(self.links.get(layer, ()))
        while stack:
            next_layer = stack.pop()
            if next_layer in seen or next_layer not in self.links:
                continue
            seen.add(next_layer)
            stack.extend(self.links[next_layer])
        return seen

    def layer_of(self, path):
        """The layer a host file belongs to: its top folder's, or the
        program's for main.cpp; None for a file in no layer."""
        parts = os.path.relpath(path, self.host).split(os.sep)
        if len(parts) == 1:
            return PROGRAM if parts[0] == "main.cpp" else None
        return parts[0] if parts[0] in self.links and parts[0] != PROGRAM else None

    # ---- the sources and their includes --------------------------------------

    def _resolve(self, including, name):
        for base in [os.path.dirname(including)] + self.search:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def _read_files(self):
        for folder, _, names in os.walk(self.host):
            for name in names:
                path = os.path.join(folder, name)
                if folder == self.host and name in TOP_FILES:
                    continue
                if name.endswith(SOURCES) and self.layer_of(path) is None:
                    self.wrong.append("%s is in no layer" % self.relative(path))
                if name.endswith(MEASURED):
                    self.files.append(path)
        for path in sorted(self.files):
            if not path.endswith(SOURCES):
                continue
            with open(path, encoding="utf-8") as file:
                text = file.read()
            targets = [self._resolve(path, name) for name in INCLUDE.findall(text)]
            self.includes[path] = [t for t in targets if t is not None and t.startswith(self.host + os.sep)]

    # ---- the rules -----------------------------------------------------------

    def check_directions(self):
        for path in sorted(self.includes):
            layer = self.layer_of(path)
            if layer is None:
                continue
            for target in self.includes[path]:
                other = self.layer_of(target)
                if other is None or other == layer:
                    continue
                if other not in self.below[layer]:
                    self.wrong.append("%s includes %s: layer %s does not link layer %s (an include goes down "
                                      "only)" % (self.relative(path), self.relative(target), _name(layer), other))

    @staticmethod
    def unit_of(path):
        return os.path.splitext(path)[0]

    def check_units(self):
        graph = {}
        for path, targets in self.includes.items():
            unit = self.unit_of(path)
            graph.setdefault(unit, set())
            for target in targets:
                if self.unit_of(target) != unit:
                    graph[unit].add(self.unit_of(target))
        for component in _strongly_connected(graph):
            if len(component) < 2:
                continue
            cycle = _cycle_within(graph, component)
            others = sorted(set(component) - set(cycle))
            self.wrong.append("units that depend on each other: " +
                              " -> ".join(self.relative(unit) for unit in cycle) +
                              ("" if not others else " (and, through them, " +
                               ", ".join(self.relative(unit) for unit in others) + ")"))

    def check_file_cycles(self):
        for component in _strongly_connected({path: set(targets) for path, targets in self.includes.items()}):
            if len(component) > 1 or any(path in self.includes.get(path, ()) for path in component):
                cycle = _cycle_within(self.includes, component)
                self.wrong.append("include cycle: " + " -> ".join(self.relative(path) for path in cycle))

    def check_lengths(self):
        for path in sorted(self.files):
            with open(path, encoding="utf-8") as file:
                lines = sum(1 for _ in file)
            if lines > LONGEST:
                self.wrong.append("%s: %d lines, more than %d" % (self.relative(path), lines, LONGEST))

    def check(self):
        self.check_directions()
        self.check_units()
        self.check_file_cycles()
        self.check_lengths()
        return self.wrong


def _name(layer):
    return layer if layer != PROGRAM else "main.cpp (the program)"


def _strongly_connected(graph):
    """Tarjan's components of graph (node -> successors), iteratively."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    components = []
    counter = 0
    for start in sorted(graph):
        if start in index:
            continue
        work = [(start, iter(sorted(graph.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for successor in successors:
                if successor not in index:
                    index[successor] = low[successor] = counter
                    counter += 1
                    stack.append(successor)
                    on_stack.add(successor)
                    work.append((successor, iter(sorted(graph.get(successor, ())))))
                    advanced = True
                    break
                if successor in on_stack:
                    low[node] = min(low[node], index[successor])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                components.append(sorted(component))
    return components


def _cycle_within(graph, component):
    """A shortest way from the component's first node back to itself, inside it."""
    members = set(component)
    start = component[0]
    previous = {start: None}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for successor in sorted(graph.get(node, ())):
            if successor == start:
                path = [node]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return list(reversed(path)) + [start]
            if successor in members and successor not in previous:
                previous[successor] = node
                queue.append(successor)
    return [start, start]


def main():
    layout = Layout(sys.argv[1])
    wrong = layout.check()
    for line in wrong:
        print(line)
    if wrong:
        return 1
    units = {Layout.unit_of(path) for path in layout.includes}
    print("platform/host: %d layers, %d files, %d units: every include goes down, no two units depend on each "
          "other, none over %d lines" % (len(layout.links) - 1, len(layout.files), len(units), LONGEST))
    return 0


if __name__ == "__main__":
    sys.exit(main())
