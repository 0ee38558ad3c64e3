#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# At most two copies run: a third shows a message, brings the most recently
# admitted copy forward and ends; a copy that ends, in any way, frees its place.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

BOX_TITLE="Maximum open reached"
BOX_TEXT="You may only have a maximum of two Varnoks open at the same time!"

# Starts a copy that must be admitted; leaves its process and window in
# admitted_pid and admitted_window.
start_admitted() {
  e2e_start_varnok
  admitted_pid=$E2E_PID
  admitted_window=$(e2e_window_of "$admitted_pid")
}

box_of() {
  xdotool search --all --onlyvisible --pid "$1" --name "^$BOX_TITLE\$" 2>/dev/null || true
}

has_box() {
  [[ -n $(box_of "$1") ]]
}

on_top() {
  [[ $(e2e_stacking | head -n 1) == "$1" ]]
}

# Starts a copy while two run and expects it refused. The window given first
# must come forward; the other is put on top beforehand, so that coming
# forward is something the refusal does.
expect_refused() {
  local forward=$1 behind=$2 pid box
  xdotool windowraise "$behind"
  e2e_until "window $behind to come on top" on_top "$behind"

  e2e_start_varnok
  pid=$E2E_PID
  e2e_until "the message box of the refused copy" has_box "$pid"
  box=$(box_of "$pid")
  e2e_expect_accessible "$pid" "alert $BOX_TITLE" "label $BOX_TEXT"
  ! e2e_has_window "$pid" || e2e_fail "the refused copy shows a window of its own"

  e2e_focus "$box"
  xdotool key Return
  e2e_expect_exit "$pid" 0

  local shown
  shown=$(e2e_windows | sort)
  [[ $shown == "$(printf '%s\n' "$forward" "$behind" | sort)" ]] ||
    e2e_fail "expected the two running copies' windows, found: $shown"
  # Only the raising is checked. Without a window manager the program asks the
  # X server for the focus itself, with its last event time, and the server
  # was seen to ignore that request at times after the box had closed.
  e2e_until "window $forward to come on top" on_top "$forward"
}

start_admitted
first_pid=$admitted_pid first_window=$admitted_window
start_admitted
second_pid=$admitted_pid second_window=$admitted_window

expect_refused "$second_window" "$first_window"

# Closing a copy frees its place.
e2e_close "$second_window"
e2e_expect_exit "$second_pid" 0
start_admitted
third_window=$admitted_window

# So does a copy that is killed: it has no chance to lower the count itself.
kill -KILL "$first_pid"
e2e_expect_exit "$first_pid" 137
start_admitted
fourth_window=$admitted_window

# Still two places after all this, and the newest copy is the one to come forward.
expect_refused "$fourth_window" "$third_window"
