#!/usr/bin/env python3
"""Checks of the code's shape that a reviewer would otherwise make by eye.

A unit is a header and its source together (`foo.h` + `foo.cpp`, or either alone); a file ending
in `_test.cpp` is a test, not a unit. The checks:

  circles    no unit includes, through any chain of includes, a unit that includes it back;
  size       no unit is longer than UNIT_LINE_LIMIT lines, header and source together, but those
             listed in the known exceptions, and those may not grow;
  rooms      the text area's rooms depend one way: the word wrap (shell/text_area/wrap/) includes
             nothing of the text area outside itself, and nothing of the text area outside
             shell/text_area/accessibility/ includes what is in it; a rule whose folder isn't
             there is skipped, and says so;
  tests      every unit has a test named after it (`foo_test.cpp`) or a row in the table of
             docs/tests.md that says which test covers it; a row naming no unit is stale.

Usage: check_structure.py [--root DIR] [--exceptions FILE] [--test-notes FILE]
Prints what each check found and exits with 1 when any check fails.
"""

import argparse
import os
import re
import sys
from pathlib import Path

# About what one job takes; a unit past it most likely holds two.
UNIT_LINE_LIMIT = 450

# The folders that hold units, under the repository's root; those not there are passed over.
UNIT_FOLDERS = ("platform", "text", "core", "shell", "tests")

WRAP_ROOM = "shell/text_area/wrap"
ACCESSIBILITY_ROOM = "shell/text_area/accessibility"
TEXT_AREA = "shell/text_area"

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
TABLE_NAME = re.compile(r"`([^`]+)`")


class Tree:
    """The units of a source tree and who includes whom, read from its files."""

    def __init__(self, root):
        self.root = root
        self.files = sorted(
            path.relative_to(root).as_posix()
            for folder in UNIT_FOLDERS
            if (root / folder).is_dir()
            for path in (root / folder).rglob("*")
            if path.suffix in (".h", ".cpp") and path.is_file()
        )
        known = set(self.files)
        self.includes = {name: self._includes_of(name, known) for name in self.files}

    def _includes_of(self, name, known):
        found = set()
        text = (self.root / name).read_text(encoding="utf-8", errors="replace")
        for written in INCLUDE.findall(text):
            # As the compiler looks: beside the including file first, then from the root.
            beside = os.path.normpath((Path(name).parent / written).as_posix())
            for candidate in (beside, written):
                if candidate in known:
                    found.add(candidate)
                    break
        return found

    @staticmethod
    def is_test(name):
        return name.endswith("_test.cpp")

    @staticmethod
    def unit_of(name):
        return name.rsplit(".", 1)[0]

    def units(self):
        return sorted({self.unit_of(f) for f in self.files if not self.is_test(f)})

    def unit_files(self, unit):
        return [f for f in self.files if not self.is_test(f) and self.unit_of(f) == unit]

    def unit_graph(self):
        graph = {unit: set() for unit in self.units()}
        for name, included in self.includes.items():
            if self.is_test(name):
                continue
            source = self.unit_of(name)
            graph[source].update(self.unit_of(i) for i in included if not self.is_test(i))
            graph[source].discard(source)
        return graph

    def lines(self, name):
        with open(self.root / name, "rb") as file:
            return sum(1 for _ in file)


def strongly_connected(graph):
    """Tarjan's components of more than one unit, each sorted, in the graph's order."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph[node]):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    sys.setrecursionlimit(max(1000, 4 * len(graph) + 100))
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def one_circle(graph, component):
    """A circle through the component's first unit, as a readable chain of includes."""
    members = set(component)
    start = component[0]
    path, seen = [start], {start}

    def walk(node):
        for next_node in sorted(graph[node] & members):
            if next_node == start:
                return True
            if next_node not in seen:
                seen.add(next_node)
                path.append(next_node)
                if walk(next_node):
                    return True
                path.pop()
        return False

    walk(start)
    return " -> ".join(path + [start])


def check_circles(tree):
    graph = tree.unit_graph()
    circles = strongly_connected(graph)
    report = [f"units that include each other: {one_circle(graph, c)}" for c in circles]
    return report, [] if report else [f"no include circle among {len(graph)} units"]


def read_exceptions(path):
    """Unit -> the lines it may have, from lines `unit lines  # why`; '#' begins a comment."""
    exceptions = {}
    if path is None or not path.exists():
        return exceptions
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) != 2 or not fields[1].isdigit():
            raise SystemExit(f"{path}:{number}: expected 'unit lines', got '{raw}'")
        exceptions[fields[0]] = int(fields[1])
    return exceptions


def check_size(tree, exceptions):
    failures, notes = [], []
    sizes = {u: sum(tree.lines(f) for f in tree.unit_files(u)) for u in tree.units()}
    for unit, lines in sorted(sizes.items()):
        allowed = exceptions.get(unit)
        if lines <= UNIT_LINE_LIMIT:
            if allowed is not None:
                failures.append(
                    f"{unit} is down to {lines} lines: take it off the known exceptions")
        elif allowed is None:
            failures.append(f"{unit} has {lines} lines, over the limit of {UNIT_LINE_LIMIT}")
        elif lines > allowed:
            failures.append(f"{unit} grew to {lines} lines, past the {allowed} it was let have")
        else:
            notes.append(f"known exception: {unit} has {lines} lines (let have {allowed})")
    for unit in sorted(set(exceptions) - set(sizes)):
        failures.append(f"{unit} is a known exception but no such unit exists: take it off")
    if not failures:
        notes.append(f"every other unit within {UNIT_LINE_LIMIT} lines")
    return failures, notes


def check_rooms(tree):
    failures, notes = [], []

    def inside(name, folder):
        return name.startswith(folder + "/")

    units_only = {n: inc for n, inc in tree.includes.items() if not tree.is_test(n)}
    if (tree.root / WRAP_ROOM).is_dir():
        for name, included in sorted(units_only.items()):
            if inside(name, WRAP_ROOM):
                for target in sorted(included):
                    if inside(target, TEXT_AREA) and not inside(target, WRAP_ROOM):
                        failures.append(f"{name} includes {target}, outside {WRAP_ROOM}/")
    else:
        notes.append(f"skipped: {WRAP_ROOM}/ is not there yet, so nothing to hold it to")
    if (tree.root / ACCESSIBILITY_ROOM).is_dir():
        for name, included in sorted(units_only.items()):
            if inside(name, TEXT_AREA) and not inside(name, ACCESSIBILITY_ROOM):
                for target in sorted(included):
                    if inside(target, ACCESSIBILITY_ROOM):
                        failures.append(f"{name} includes {target}, inside {ACCESSIBILITY_ROOM}/")
    else:
        notes.append(f"skipped: {ACCESSIBILITY_ROOM}/ is not there yet, so nothing to hold it to")
    if not failures and not all(note.startswith("skipped") for note in notes):
        notes.append("the text area's rooms that are there depend one way")
    return failures, notes


def table_entries(path):
    """The units named in the first cell of each row of the table headed 'Unit' in the notes."""
    entries = []
    if path is None or not path.exists():
        return entries
    in_table = False
    for line in path.read_text(encoding="utf-8").splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")] if line.startswith("|") else []
        if not cells:
            in_table = False
        elif not in_table:
            in_table = cells[0] == "Unit"
        elif not set(cells[0]) <= set("-: "):
            entries.extend(TABLE_NAME.findall(cells[0]))
    return entries


def check_tests(tree, notes_path):
    failures, notes = [], []
    tested = {Path(f).name[: -len("_test.cpp")] for f in tree.files if tree.is_test(f)}
    units = tree.units()
    entries = table_entries(notes_path)
    listed = set(entries)
    by_name = {}
    for unit in units:
        by_name.setdefault(Path(unit).name, []).append(unit)
    for entry in sorted(listed - set(units)):
        moved = by_name.get(Path(entry).name, [])
        where = f" (the unit is now {', '.join(moved)})" if moved else ""
        failures.append(f"{notes_path.name} names {entry}, which is no unit{where}")
    untested = [u for u in units if Path(u).name not in tested and u not in listed]
    for unit in untested:
        failures.append(f"{unit} has no {Path(unit).name}_test.cpp and no row in {notes_path.name}")
    for unit in sorted(u for u in listed & set(units) if Path(u).name in tested):
        notes.append(f"{unit} has a test of its own now; its row in {notes_path.name} can go")
    if not failures:
        notes.append(f"each of {len(units)} units has a test named after it or a row")
    return failures, notes


def main():
    here = Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=here.parent)
    parser.add_argument("--exceptions", type=Path, default=here / "units_over_the_limit.txt")
    parser.add_argument("--test-notes", type=Path, default=None)
    arguments = parser.parse_args()
    root = arguments.root.resolve()
    notes_path = arguments.test_notes or root / "docs" / "tests.md"

    tree = Tree(root)
    checks = (
        ("circles", lambda: check_circles(tree)),
        ("size", lambda: check_size(tree, read_exceptions(arguments.exceptions))),
        ("rooms", lambda: check_rooms(tree)),
        ("tests", lambda: check_tests(tree, notes_path)),
    )
    failed = False
    for name, check in checks:
        failures, notes = check()
        if failures:
            failed = True
            print(f"{name}: FAILED")
            for failure in failures:
                print(f"  {failure}")
        else:
            print(f"{name}: ok")
        for note in notes:
            print(f"  {note}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
