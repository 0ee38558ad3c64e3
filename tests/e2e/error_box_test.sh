#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# A failed exit check shows the error box. Closing it, with no window manager
# to hand the keyboard back, must leave the window active: the next Tab runs
# the check again instead of moving on past the bad text.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

box_of() {
  xdotool search --all --onlyvisible --pid "$pid" --name '^varnok$' 2>/dev/null || true
}
has_box() {
  [[ -n $(box_of) ]]
}
no_box() {
  ! has_box
}

e2e_open_window
xdotool type --delay 20 5-
for attempt in first second; do
  xdotool key Tab
  e2e_until "the $attempt error box" has_box
  e2e_expect_accessible "$pid" 'label "5-" is not a valid number.'
  e2e_focus "$(box_of)"
  xdotool key Return
  e2e_until "the $attempt error box to close" no_box
done

# The field got the focus back with its text selected: typing replaces it.
xdotool type --delay 20 5
xdotool key Tab
xdotool type --delay 20 50
xdotool key Tab
e2e_expect_accessible "$pid" \
  "field Cost: 5" \
  "field Retail: 10.00" \
  "focused Markup%"

e2e_close "$window"
e2e_expect_exit "$pid" 0
