# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""Does one accessible action of one running program's control as a screen
reader would, such as a button's "Press" or a label's "ShowMenu": the
control is found by its role and accessible name among the showing ones.
Usage: accessible_action.py PID ROLE NAME ACTION, ROLE being "button" or
"label". Exits 1 while no such control is showing (callers can poll), 2 when
it offers no such action or the name is not unique."""

import sys

import pyatspi

ROLES = {"button": pyatspi.ROLE_PUSH_BUTTON, "label": pyatspi.ROLE_LABEL}


def showing(accessible, role, name):
    if not accessible.getState().contains(pyatspi.STATE_SHOWING):
        return
    if accessible.getRole() == role and accessible.name == name:
        yield accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from showing(child, role, name)


def application_of(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            return application
    return None


def main():
    pid, role, name, wanted = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    application = application_of(pid)
    if application is None:
        return 1
    found = list(showing(application, ROLES[role], name))
    if not found:
        return 1
    if len(found) > 1:
        print(f"{len(found)} {role}s named {name!r} are showing", file=sys.stderr)
        return 2
    action = found[0].queryAction()
    names = [action.getName(index) for index in range(action.nActions)]
    if wanted not in names:
        print(f"{name!r} offers the actions {names}, not {wanted}", file=sys.stderr)
        return 2
    return 0 if action.doAction(names.index(wanted)) else 2


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # the tree can change under a running program
        print(error, file=sys.stderr)
        sys.exit(1)
