# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Presses a button of one running program as a screen reader would: through
the button's accessible action "Press", found by the button's accessible name
among the buttons that are showing. Usage: press_button.py PID NAME.
Exits 1 while no such button is showing (callers can poll), 2 when the
button offers no "Press" action or the name is not unique."""

import sys

import pyatspi


def showing_buttons(accessible, name):
    if not accessible.getState().contains(pyatspi.STATE_SHOWING):
        return
    if accessible.getRole() == pyatspi.ROLE_PUSH_BUTTON and accessible.name == name:
        yield accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from showing_buttons(child, name)


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    application = application_of(pid)
    if application is None:
        return 1
    buttons = list(showing_buttons(application, name))
    if not buttons:
        return 1
    if len(buttons) > 1:
        print(f"{len(buttons)} buttons named {name!r} are showing", file=sys.stderr)
        return 2
    action = buttons[0].queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "Press" not in names:
        print(f"{name!r} offers the actions {names}, not Press", file=sys.stderr)
        return 2
    return 0 if action.doAction(names.index("Press")) else 2


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # the tree can change under a running program
        print(error, file=sys.stderr)
        sys.exit(1)
