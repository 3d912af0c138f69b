#!/usr/bin/python3
"""Reads the find field and the text's selection of a running program over AT-SPI, once.

Usage: find_probe.py PID

Prints what a screen reader finds now, one line "name=JSON" each: whether the field "Suchen" is
showing, what is typed in it and the status it tells (its description); the text's selection and
the line the caret stands in. A part not found is printed as null.
"""

import sys

# The probe beside it connects to AT-SPI and finds the program's application the same way.
from atspi_probe import Atspi, application, report

FIELD_NAME = "Suchen"


def text_objects(node, depth=0):
    """Every text object under node, hidden ones too: the field is there while it is hidden."""
    if node is None or depth > 30:
        return []
    found = [node] if node.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY) else []
    for index in range(node.get_child_count()):
        found += text_objects(node.get_child_at_index(index), depth + 1)
    return found


def showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def main():
    Atspi.init()
    app = application(int(sys.argv[1]))
    if app is None:
        report("error", "the program is not on the accessibility bus")
        return
    texts = text_objects(app)
    field = next((t for t in texts if t.get_name() == FIELD_NAME), None)
    view = next((t for t in texts if t.get_name() != FIELD_NAME and showing(t) and
                 t.get_state_set().contains(Atspi.StateType.MULTI_LINE)), None)

    report("field_showing", field is not None and showing(field))
    report("field_text", None if field is None else Atspi.Text.get_text(field, 0, -1))
    report("field_status", None if field is None else field.get_description())

    selection = caret_line = None
    if view is not None:
        if Atspi.Text.get_n_selections(view) > 0:
            chosen = Atspi.Text.get_selection(view, 0)
            if chosen.end_offset > chosen.start_offset:
                selection = Atspi.Text.get_text(view, chosen.start_offset, chosen.end_offset)
        caret = Atspi.Text.get_caret_offset(view)
        caret_line = Atspi.Text.get_text_at_offset(
            view, caret, Atspi.TextBoundaryType.LINE_START).content
    report("selection", selection)
    report("caret_line", caret_line)


if __name__ == "__main__":
    main()
