#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Windows program under Wine, driven as a person would with keys, mouse
# and clipboard: an exit-check error and its box, the margin panel's typical
# use, a minutes conversion copied to the clipboard and the calculator's
# paste. Usage: typical_use_test.sh VARNOK_EXE
# (scripts/windows/screenshots.sh takes the pictures of what it shows.)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
wine_setup "$@"
exe=$1

wine_start "$exe"
window=$(wine_window '^Calculate Margin')
# No window manager gives the new window the keyboard.
xdotool windowfocus --sync "$window"

type_text() {
  xdotool type --delay 40 "$1"
}
press() {
  xdotool key --delay 40 "$@"
}
# A place in the window's client area, as the layout gives it.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}
copy_focused() {
  press ctrl+c
}

# A text that is no number: the error box, then the same check on the next Tab.
type_text 5-
for attempt in first second; do
  press Tab
  box=$(wine_window '^varnok$')
  xdotool windowfocus --sync "$box"
  press Return
  e2e_until "the $attempt error box to close" wine_no_window '^varnok$'
done

# Cost got the focus back with "5-" selected: typing replaces it.
type_text 10
press Tab
type_text 40
press Tab
wine_expect_copy "66.7" copy_focused # Markup, entered with its text selected
press Tab
wine_expect_copy "16.67" copy_focused
press Tab
wine_expect_copy "19.17" copy_focused

click 225 282 # the clock button
click 134 167 # Total Mins
type_text 1:30
click 183 166 # Go
wine_expect_copy "1.5" click 236 231 # the clipboard button

click 263 282 # the calculator button; the calculator takes the keyboard
wine_set_clipboard "12+3="
press ctrl+v
wine_expect_copy "15" copy_focused

press alt+F4
e2e_expect_exit "$WINE_PID" 0
