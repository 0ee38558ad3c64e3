#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The typical use of each panel from the keyboard alone, the focus followed over
# the accessibility bus. Only the panel switches and the minutes panel's
# picture buttons, which are no tab stops and have no keys, are pressed
# through their accessible actions, as a screen reader user would.
set -euo pipefail
source "$(dirname "$0")/a11y_lib.sh"
e2e_setup "$@"

e2e_open_window

e2e_expect_accessible "$pid" "focused Cost"
xdotool type --delay 20 10
xdotool key Tab
e2e_expect_accessible "$pid" "focused Margin%"
xdotool type --delay 20 40
xdotool key Tab
e2e_expect_accessible "$pid" "focused Markup%" "field Retail: 16.67" "label Profit \$6.67" \
  "label GST \$2.50"
xdotool key shift+Tab
e2e_expect_accessible "$pid" "focused Margin%"

a11y_press "$pid" "Minutes Calculator"
e2e_expect_accessible "$pid" "field Items Qty: 0"
# The switch leaves no field focused; the tab order starts at the total.
xdotool key Tab
e2e_expect_accessible "$pid" "focused Total Mins"
xdotool key Tab Tab
e2e_expect_accessible "$pid" "focused Items Qty"
xdotool type --delay 20 3
xdotool key Return
e2e_expect_accessible "$pid" "focused Mins per Item" "field Items Qty: 3"
xdotool type --delay 20 1:30
xdotool key Return
e2e_expect_accessible "$pid" "focused Mins per Item" "field Mins per Item: 90"

a11y_press "$pid" "Fill Total Minutes"
e2e_expect_accessible "$pid" "field Total Mins: 270" "field Calculated Hours Fraction: 0"
a11y_press "$pid" "Do the calculation"
e2e_expect_accessible "$pid" "field Calculated Hours Fraction: 4.5"

# A total typed by hand, as hours and minutes: Enter only normalises it; the
# fraction waits for Go, which has no key.
xdotool key Tab
e2e_expect_accessible "$pid" "focused Total Mins"
xdotool type --delay 20 5:15
xdotool key Return
e2e_expect_accessible "$pid" "field Total Mins: 315" "field Calculated Hours Fraction: 4.5"
a11y_press "$pid" "Do the calculation"
e2e_expect_accessible "$pid" "field Calculated Hours Fraction: 5.25"

e2e_clear_clipboard
a11y_press "$pid" "Copy to clipboard"
copied=$(e2e_wait_clipboard)
[[ $copied == "5.25" ]] || e2e_fail "the fraction copied \"$copied\", expected \"5.25\""

a11y_press "$pid" "Full Calculator"
# The calculator takes the focus itself, and keeps it from Tab.
e2e_expect_accessible "$pid" "label 0 " "focused Calculator"
xdotool key Tab
xdotool type --delay 20 12+3=
e2e_expect_accessible "$pid" "label 15 "
xdotool key Escape
e2e_expect_accessible "$pid" "label 0 " "focused Calculator"

e2e_close "$window"
e2e_expect_exit "$pid" 0
