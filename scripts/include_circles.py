#!/usr/bin/env python3
"""Checks the include graph of the program's units (a unit: name.h with its name.cpp; tests left
out): no circle among them, and nothing in shell/text_area/wrap/ that includes a unit outside it,
so that the word wrap stays below the text area built on it. Prints what it finds and exits 1 on
any finding.

    scripts/include_circles.py [repository]
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Folders whose units include only each other (and the standard library and Qt).
CLOSED_ROOMS = ["shell/text_area/wrap/"]


def unit_of(path):
    return path.rsplit(".", 1)[0]


def include_graph(root):
    graph = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), root)
            unit = unit_of(path)
            if unit.endswith("_test"):
                continue
            targets = graph.setdefault(unit, set())
            with open(os.path.join(root, path), errors="replace") as source:
                for included in INCLUDE.findall(source.read()):
                    if os.path.exists(os.path.join(root, included)) and unit_of(included) != unit:
                        targets.add(unit_of(included))
    return graph


def circles(graph):
    """The strongly connected parts of more than one unit (Tarjan's algorithm, without recursion)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(sorted(graph[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, targets = work[-1]
            target = next(targets, None)
            if target is not None:
                if target not in index:
                    index[target] = low[target] = counter
                    counter += 1
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(graph.get(target, ())))))
                elif target in on_stack:
                    low[unit] = min(low[unit], index[target])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                part = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    part.append(member)
                    if member == unit:
                        break
                if len(part) > 1:
                    found.append(sorted(part))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    graph = include_graph(root)
    findings = 0
    for part in circles(graph):
        print("include circle:", " ".join(part))
        findings += 1
    for unit, targets in sorted(graph.items()):
        for room in CLOSED_ROOMS:
            if unit.startswith(room):
                for target in sorted(t for t in targets if not t.startswith(room)):
                    print(f"{unit} includes {target}, outside {room}")
                    findings += 1
    print(f"{len(graph)} units, {findings} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
