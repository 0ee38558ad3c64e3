#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Typical use of the minutes panel, with the mouse and the keyboard: 3 items of
# 1:30 each, filled down to the total, turned into hours and copied.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

e2e_open_window
e2e_expect_accessible "$pid" "field Cost: "

# Window-relative pixels: the middle of each button or field.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

click 225 282 # the clock button of the margin panel
e2e_expect_accessible "$pid" "field Items Qty: 0" "field Mins per Item: "

# Clicking into a number field selects its "0", so the 3 replaces it.
click 130 49
xdotool type --delay 20 3
click 134 89
xdotool type --delay 20 1:30
xdotool key Tab
e2e_expect_accessible "$pid" "field Items Qty: 3" "field Mins per Item: 90"

click 135 112 # fill-down
# Fill-down only fills the total: the fraction waits for Go.
e2e_expect_accessible "$pid" "field Total Mins: 270" "field Calculated Hours Fraction: 0"

click 183 166 # Go
e2e_expect_accessible "$pid" "field Total Mins: 270" "field Calculated Hours Fraction: 4.5"

e2e_clear_clipboard
click 236 231 # copy the fraction
copied=$(e2e_wait_clipboard)
[[ $copied == "4.5" ]] || e2e_fail "the fraction copied \"$copied\", expected \"4.5\""

e2e_close "$window"
e2e_expect_exit "$pid" 0
