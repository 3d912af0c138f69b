#!/usr/bin/python3
"""Reads the text object of a running program over the accessibility bus, as a screen reader does.

Usage: atspi_probe.py PID LOG_FILE APPENDED

Finds the program's showing text object by its role, prints its text; appends APPENDED to
LOG_FILE and waits for the text-changed event and the new text; then selects with the keyboard
(xdotool) and prints the selection. Each finding is one line "name=JSON" for the caller to check.
"""

import json
import warnings
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

warnings.simplefilter("ignore", DeprecationWarning)

LIMIT = 10.0  # seconds for anything to show up


def report(name, value):
    print(f"{name}={json.dumps(value, ensure_ascii=False)}", flush=True)


def pump(seconds):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def wait_for(condition):
    end = time.monotonic() + LIMIT
    while time.monotonic() < end:
        result = condition()
        if result:
            return result
        pump(0.05)
    return condition()


def application(pid):
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(index)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            pass
    return None


def showing_text(node, depth=0):
    if node is None or depth > 30:
        return None
    states = node.get_state_set()
    if node.get_role() == Atspi.Role.TEXT and states.contains(Atspi.StateType.SHOWING):
        return node
    for index in range(node.get_child_count()):
        found = showing_text(node.get_child_at_index(index), depth + 1)
        if found is not None:
            return found
    return None


def line_at(text, offset):
    # What screen readers ask for: the line from its start to the next line's start.
    piece = Atspi.Text.get_text_at_offset(text, offset, Atspi.TextBoundaryType.LINE_START)
    return piece.content


def read(text, prefix):
    count = Atspi.Text.get_character_count(text)
    report(prefix + "count", count)
    report(prefix + "text", Atspi.Text.get_text(text, 0, -1))
    report(prefix + "first_line", line_at(text, 0))
    report(prefix + "last_line", line_at(text, max(count - 1, 0)))
    return count


def main():
    pid, log_file, appended = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    Atspi.init()
    app = wait_for(lambda: application(pid))
    if app is None:
        report("error", "the program is not on the accessibility bus")
        return
    text_object = wait_for(lambda: showing_text(app))
    if text_object is None:
        report("error", "no showing text object")
        return
    report("role", text_object.get_role_name())
    states = text_object.get_state_set()
    report("read_only", not states.contains(Atspi.StateType.EDITABLE) and
           states.contains(Atspi.StateType.READ_ONLY))
    report("multi_line", states.contains(Atspi.StateType.MULTI_LINE))
    text = text_object
    before = read(text, "")

    changes = []

    def on_text_changed(event):
        changes.append({"type": event.type, "offset": event.detail1, "length": event.detail2,
                        "text": event.any_data})

    listener = Atspi.EventListener.new(on_text_changed)
    listener.register("object:text-changed")
    # The program learns of a new listener through the registry; until then it sends nothing. An
    # append that came too early is followed by another.
    pump(0.5)
    for _ in range(3):
        with open(log_file, "a", encoding="utf-8") as log:
            log.write(appended)
        if wait_for(lambda: changes and Atspi.Text.get_character_count(text) != before):
            break
    report("changes", changes)
    read(text, "after_")

    # Keyboard: to the start, then a line and a character further with Shift.
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+Home", "shift+Down",
                    "shift+Right"], check=True)

    def selection():
        if Atspi.Text.get_n_selections(text) == 0:
            return None
        chosen = Atspi.Text.get_selection(text, 0)
        return chosen if chosen.end_offset > chosen.start_offset else None

    chosen = wait_for(selection)
    if chosen is None:
        report("selection", None)
    else:
        report("selection", Atspi.Text.get_text(text, chosen.start_offset, chosen.end_offset))
    report("caret", Atspi.Text.get_caret_offset(text))


if __name__ == "__main__":
    main()
