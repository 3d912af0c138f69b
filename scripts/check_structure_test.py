#!/usr/bin/env python3
"""Runs check_structure.py on small trees made for the purpose: one that passes every check, and
from it a tree with one fault each (a circle of includes, a unit past the limit, an include that
runs the wrong way between the text area's rooms, a unit no test covers), each of which must fail
its own check and no other."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent / "check_structure.py"

NOTES = """# Tests

| Unit | Covered by |
|---|---|
| `core/window_operations` | FileWatcherTest, through the recording window |
"""


def header(*includes):
    return "#pragma once\n" + "".join(f'#include "{name}"\n' for name in includes)


def source(own, *includes):
    return f'#include "{own}"\n' + "".join(f'#include "{name}"\n' for name in includes)


# A tree that passes: a layer below, one above, the text area's two rooms used the right way
# round, every unit with a test of its own or a row in the notes.
SOUND = {
    "platform/clock.h": header(),
    "platform/clock.cpp": source("platform/clock.h"),
    "platform/clock_test.cpp": source("platform/clock.h"),
    "core/window_operations.h": header("platform/clock.h"),
    "core/file_watcher.h": header("core/window_operations.h"),
    "core/file_watcher.cpp": source("core/file_watcher.h", "platform/clock.h"),
    "core/file_watcher_test.cpp": source("core/file_watcher.h"),
    "shell/text_area/wrap/word_wrap.h": header("platform/clock.h"),
    # Written as the compiler finds it beside the including file.
    "shell/text_area/wrap/word_wrap.cpp": source("word_wrap.h"),
    "shell/text_area/wrap/word_wrap_test.cpp": source("shell/text_area/wrap/word_wrap.h"),
    "shell/text_area/memo.h": header("shell/text_area/wrap/word_wrap.h"),
    "shell/text_area/memo.cpp": source("shell/text_area/memo.h", "shell/text_area/selection.h"),
    "shell/text_area/selection.h": header("platform/clock.h"),
    "shell/text_area/selection_test.cpp": source("shell/text_area/selection.h"),
    "shell/text_area/memo_test.cpp": source(
        "shell/text_area/memo.h", "shell/text_area/accessibility/reader.h"),
    "shell/text_area/accessibility/reader.h": header("shell/text_area/memo.h"),
    "shell/text_area/accessibility/reader.cpp": source("shell/text_area/accessibility/reader.h"),
    "shell/text_area/accessibility/reader_test.cpp": source(
        "shell/text_area/accessibility/reader.h"),
    "shell/application.cpp": source("shell/text_area/accessibility/reader.h"),
    "shell/application_test.cpp": source("shell/text_area/memo.h"),
}


class CheckStructureTest(unittest.TestCase):
    def run_on(self, files, exceptions="", notes=NOTES, drop=()):
        with tempfile.TemporaryDirectory() as directory:
            root = Path(directory)
            for name, text in files.items():
                if name not in drop:
                    (root / name).parent.mkdir(parents=True, exist_ok=True)
                    (root / name).write_text(text)
            (root / "docs").mkdir()
            (root / "docs" / "tests.md").write_text(notes)
            (root / "exceptions.txt").write_text(exceptions)
            run = subprocess.run(
                [sys.executable, str(SCRIPT), "--root", str(root),
                 "--exceptions", str(root / "exceptions.txt")],
                capture_output=True, text=True)
        return run.returncode, run.stdout

    def assert_fails_only(self, check, output, *expected):
        for name in ("circles", "size", "rooms", "tests"):
            verdict = "FAILED" if name == check else "ok"
            self.assertIn(f"{name}: {verdict}\n", output, output)
        for text in expected:
            self.assertIn(text, output)

    def test_a_sound_tree_passes_every_check(self):
        code, output = self.run_on(SOUND)
        self.assertEqual(code, 0, output)
        self.assertIn("no include circle among 8 units", output)
        self.assertNotIn("skipped", output)

    def test_a_circle_of_includes_fails_with_the_units_on_it(self):
        files = dict(SOUND)
        # The header of a lower unit that includes the one above it, through a third.
        files["platform/clock.cpp"] = source("platform/clock.h", "core/file_watcher.h")
        code, output = self.run_on(files)
        self.assertEqual(code, 1)
        self.assert_fails_only(
            "circles", output,
            "core/file_watcher -> core/window_operations -> platform/clock -> core/file_watcher")

    def test_a_unit_past_the_limit_fails_unless_it_is_a_known_exception_that_did_not_grow(self):
        files = dict(SOUND)
        # Header and source together are past it, neither alone.
        files["core/file_watcher.h"] = header("core/window_operations.h") + "//\n" * 300
        files["core/file_watcher.cpp"] += "//\n" * 300
        lines = files["core/file_watcher.h"].count("\n") + files["core/file_watcher.cpp"].count("\n")

        code, output = self.run_on(files)
        self.assertEqual(code, 1)
        self.assert_fails_only("size", output, f"core/file_watcher has {lines} lines")

        code, output = self.run_on(files, exceptions=f"# why it may\ncore/file_watcher {lines}\n")
        self.assertEqual(code, 0, output)
        self.assertIn(f"known exception: core/file_watcher has {lines} lines", output)

        code, output = self.run_on(files, exceptions=f"core/file_watcher {lines - 1}  # grew\n")
        self.assert_fails_only("size", output, f"grew to {lines} lines, past the {lines - 1}")

    def test_a_known_exception_back_under_the_limit_or_gone_must_leave_the_list(self):
        code, output = self.run_on(SOUND, exceptions="core/file_watcher 600\nshell/gone 500\n")
        self.assertEqual(code, 1)
        self.assert_fails_only("size", output, "core/file_watcher is down to",
                               "shell/gone is a known exception but no such unit exists")

    def test_the_word_wrap_may_include_nothing_of_the_text_area_outside_it(self):
        files = dict(SOUND)
        files["shell/text_area/wrap/word_wrap.cpp"] = source("word_wrap.h", "../selection.h")
        code, output = self.run_on(files)
        self.assertEqual(code, 1)
        self.assert_fails_only(
            "rooms", output,
            "shell/text_area/wrap/word_wrap.cpp includes shell/text_area/selection.h, outside")

    def test_nothing_of_the_text_area_outside_accessibility_may_include_it(self):
        files = dict(SOUND)
        files["shell/text_area/line_painter.h"] = header("shell/text_area/accessibility/reader.h")
        files["shell/text_area/line_painter_test.cpp"] = source("shell/text_area/line_painter.h")
        code, output = self.run_on(files)
        self.assertEqual(code, 1)
        self.assert_fails_only(
            "rooms", output,
            "shell/text_area/line_painter.h includes shell/text_area/accessibility/reader.h, inside")

    def test_a_room_not_there_yet_is_skipped_and_says_so(self):
        rooms = [n for n in SOUND if "/wrap/" in n or "/accessibility/" in n]
        files = {n: t for n, t in SOUND.items() if n not in rooms}
        files["shell/text_area/memo.h"] = header()
        files["shell/text_area/memo_test.cpp"] = source("shell/text_area/memo.h")
        files["shell/application.cpp"] = source("shell/text_area/memo.h")
        code, output = self.run_on(files)
        self.assertEqual(code, 0, output)
        self.assertIn("skipped: shell/text_area/wrap/ is not there yet", output)
        self.assertIn("skipped: shell/text_area/accessibility/ is not there yet", output)

    def test_a_unit_without_a_test_or_a_row_in_the_notes_fails(self):
        code, output = self.run_on(SOUND, drop=("platform/clock_test.cpp",))
        self.assertEqual(code, 1)
        self.assert_fails_only("tests", output, "platform/clock has no clock_test.cpp and no row")

        notes = NOTES + "| `platform/clock` | FileWatcherTest |\n"
        code, output = self.run_on(SOUND, drop=("platform/clock_test.cpp",), notes=notes)
        self.assertEqual(code, 0, output)

    def test_a_row_for_a_unit_that_moved_or_went_is_stale(self):
        notes = NOTES + "| `shell/text_area/word_wrap`, `shell/gone` | WordWrapTest |\n"
        code, output = self.run_on(SOUND, notes=notes)
        self.assertEqual(code, 1)
        self.assert_fails_only(
            "tests", output,
            "names shell/text_area/word_wrap, which is no unit (the unit is now "
            "shell/text_area/wrap/word_wrap)",
            "names shell/gone, which is no unit\n")

    def test_rows_outside_the_units_table_count_for_nothing(self):
        notes = "| Kind | Runs |\n|---|---|\n| `core/window_operations` | ctest |\n"
        code, output = self.run_on(SOUND, notes=notes)
        self.assert_fails_only("tests", output, "core/window_operations has no")


if __name__ == "__main__":
    unittest.main()
