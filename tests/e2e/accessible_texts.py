# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Prints what the accessibility bus shows of one running program, a line per
visible label, text field, button or message box: "label Profit $6.67",
"field Cost: 10", "button Clear", "alert Maximum open reached", and
"focused Cost" for the one that has the keyboard focus. Exits 1 while the
program is not (yet) on the bus, so callers can poll."""

import sys

import pyatspi

KINDS = {
    pyatspi.ROLE_LABEL: "label",
    pyatspi.ROLE_TEXT: "field",
    pyatspi.ROLE_ALERT: "alert",
    pyatspi.ROLE_PUSH_BUTTON: "button",
}


def lines_of(accessible):
    state = accessible.getState()
    if not state.contains(pyatspi.STATE_SHOWING):
        return
    if state.contains(pyatspi.STATE_FOCUSED):
        yield f"focused {accessible.name}"
    kind = KINDS.get(accessible.getRole())
    if kind == "field":
        text = accessible.queryText()
        yield f"field {accessible.name}: {text.getText(0, text.characterCount)}"
    elif kind is not None:
        yield f"{kind} {accessible.name}"
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from lines_of(child)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            print("\n".join(lines_of(application)))
            return 0
    return 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # the tree can change under a running program
        print(error, file=sys.stderr)
        sys.exit(1)
