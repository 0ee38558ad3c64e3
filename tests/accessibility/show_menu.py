# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Opens the menu of a label of one running program as a screen reader
would: through the label's accessible action "ShowMenu", found by the
label's accessible name among the labels that are showing. Usage:
show_menu.py PID NAME. Exits 1 while no such label is showing, 2 when it
offers no "ShowMenu" action or the name is not unique."""

import sys

import pyatspi

from press_button import application_of


def showing_labels(accessible, name):
    if not accessible.getState().contains(pyatspi.STATE_SHOWING):
        return
    if accessible.getRole() == pyatspi.ROLE_LABEL and accessible.name == name:
        yield accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from showing_labels(child, name)


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    application = application_of(pid)
    if application is None:
        return 1
    labels = list(showing_labels(application, name))
    if not labels:
        return 1
    if len(labels) > 1:
        print(f"{len(labels)} labels named {name!r} are showing", file=sys.stderr)
        return 2
    action = labels[0].queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if "ShowMenu" not in names:
        print(f"{name!r} offers the actions {names}, not ShowMenu", file=sys.stderr)
        return 2
    return 0 if action.doAction(names.index("ShowMenu")) else 2


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # the tree can change under a running program
        print(error, file=sys.stderr)
        sys.exit(1)
