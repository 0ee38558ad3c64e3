#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The window in a real desktop session (see session.sh): on X11 even in a
# Wayland session, on top, fixed in size and centred with its frame; brought
# forward by a refused copy despite the window manager's focus-stealing
# prevention; the error box above it, handing the keyboard back.
set -euo pipefail
source "$(dirname "$0")/session.sh"
session_setup "$@"

BOX_TITLE="Maximum open reached"

active() {
  [[ $(session_property root _NET_ACTIVE_WINDOW | head -n 1) == "$1" ]]
}

# The user picks a window, as from a task bar, until it is active: xfwm4
# shows a window picked while the desktop is shown, but gives it no focus.
picked() {
  xdotool windowactivate "$1" 2>/dev/null
  sleep 0.2
  active "$1"
}

minimised() {
  [[ $(xprop -id "$1" WM_STATE 2>/dev/null) == *"window state: Iconic"* ]]
}

restored() {
  [[ $(xprop -id "$1" WM_STATE 2>/dev/null) == *"window state: Normal"* ]] &&
    ! xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN
}

# Succeeds when the windows are stacked in the order given, the lowest first.
stacked() {
  local stacking window position last=-1
  stacking=$(session_property root _NET_CLIENT_LIST_STACKING)
  for window in "$@"; do
    position=$(grep -nx "$window" <<<"$stacking" | cut -d: -f1)
    [[ -n $position ]] && ((position > last)) || return 1
    last=$position
  done
}

# The frame, as "left top width height", from the client's place and the
# frame extents the window manager announces.
frame_of() {
  local window=$1 x y width height left right top bottom
  read -r left right top bottom < <(session_property "$window" _NET_FRAME_EXTENTS | xargs)
  x=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {print $NF}')
  y=$(xwininfo -id "$window" | awk '/Absolute upper-left Y/ {print $NF}')
  width=$(xwininfo -id "$window" | awk '/Width:/ {print $NF}')
  height=$(xwininfo -id "$window" | awk '/Height:/ {print $NF}')
  echo "$((x - ${left:-0})) $((y - ${top:-0})) $((width + ${left:-0} + ${right:-0}))" \
    "$((height + ${top:-0} + ${bottom:-0}))"
}

# The frame's centre lies within a pixel of the work area's; the frame must
# be known, or the check would pass for a window placed as if it had none.
centred() {
  local window=$1 x y width height area
  [[ -n $(session_property "$window" _NET_FRAME_EXTENTS) ]] || return 1
  read -r x y width height < <(frame_of "$window")
  read -r -a area < <(session_property root _NET_WORKAREA | head -n 4 | xargs)
  local dx=$((2 * x + width - 2 * area[0] - area[2])) dy=$((2 * y + height - 2 * area[1] - area[3]))
  ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2))
}

check_window() {
  local window=$1 hints
  xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
    e2e_fail "window $window does not stay on top: $(xprop -id "$window" _NET_WM_STATE)"
  hints=$(xprop -id "$window" WM_NORMAL_HINTS)
  grep -q 'minimum size: 295 by 313' <<<"$hints" && grep -q 'maximum size: 295 by 313' <<<"$hints" ||
    e2e_fail "window $window may be resized: $hints"
  xwininfo -id "$window" | grep -q 'Width: 295' && xwininfo -id "$window" | grep -q 'Height: 313' ||
    e2e_fail "window $window is not 295 x 313"
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until centred "$window"; do
    ((SECONDS < deadline)) || e2e_fail "window $window is not centred with its frame:" \
      "frame $(frame_of "$window"), work area $(session_property root _NET_WORKAREA | head -n 4 | xargs)"
    sleep 0.1
  done
}

box_of() {
  xdotool search --all --onlyvisible --pid "$1" --name "^$BOX_TITLE\$" 2>/dev/null || true
}

has_box() {
  [[ -n $(box_of "$1") ]]
}

# Two copies run, the newest minimised and the other active; a third is
# refused, its box above both, and its OK brings the newest forward. The
# window has no minimise button, so the user minimises it with everything
# else, by showing the desktop, and then picks the other copy. Some window
# managers (mutter) show every window again then: the newest is only behind.
refuse_third() {
  local older=$1 newest=$2 pid box
  wmctrl -k on
  e2e_until "window $newest to be minimised" minimised "$newest"
  e2e_until "window $older to be active" picked "$older"
  e2e_until "window $older to be above window $newest" stacked "$newest" "$older"
  if ((SESSION_KEEPS_MINIMISED)); then
    minimised "$newest" || e2e_fail "window $newest came back with window $older"
  fi

  e2e_start_varnok
  pid=$E2E_PID
  e2e_until "the message box of the refused copy" has_box "$pid"
  box=$(box_of "$pid")
  e2e_until "the box to be above both windows" stacked "$newest" "$older" "$box"
  e2e_until "the box to take the keyboard" active "$box"
  xdotool key Return
  e2e_expect_exit "$pid" 0
  e2e_until "window $newest to be restored" restored "$newest"
  e2e_until "window $newest to be active" active "$newest"
  e2e_until "window $newest to be above window $older" stacked "$older" "$newest"
}

# A platform the user names is kept; without an X server the program runs on
# Wayland. Each row: the environment of one copy, and where it must run.
platform_rows=()
if [[ -n ${WAYLAND_DISPLAY:-} ]]; then
  platform_rows+=(
    "QT_QPA_PLATFORM=wayland|wayland"
    "-u DISPLAY|wayland"
    # A DISPLAY left behind with no X server behind it.
    "DISPLAY=:4242|wayland"
  )
else
  platform_rows+=("QT_QPA_PLATFORM=wayland|fails")
fi

for row in "${platform_rows[@]}"; do
  IFS='|' read -r environment expected <<<"$row"
  # shellcheck disable=SC2086 # the row's words are env's arguments
  e2e_start_varnok $environment
  pid=$E2E_PID
  case $expected in
    wayland)
      e2e_expect_accessible "$pid" "focused Cost" "button Clear"
      ! e2e_has_window "$pid" || e2e_fail "with $environment the copy shows an X11 window"
      kill -TERM "$pid"
      e2e_expect_exit "$pid" 143
      ;;
    fails)
      e2e_until "the copy with $environment to end" e2e_ended "$pid"
      status=0
      wait "$pid" || status=$?
      ((status != 0)) || e2e_fail "with $environment the copy ran"
      ;;
  esac
done

e2e_start_varnok
first_pid=$E2E_PID
first=$(e2e_window_of "$first_pid")
check_window "$first"
e2e_start_varnok
second=$(e2e_window_of "$E2E_PID")
check_window "$second"

# Focus-stealing prevention fails by timing: one pass proves little.
for round in 1 2 3 4; do
  refuse_third "$first" "$second"
done

# The error box of a failed check lies above the window; after its OK the
# field has the keyboard again, its text selected: typing replaces it.
error_box() {
  xdotool search --all --onlyvisible --pid "$first_pid" --name '^varnok$' 2>/dev/null || true
}
has_error_box() {
  [[ -n $(error_box) ]]
}
no_error_box() {
  ! has_error_box
}
e2e_until "window $first to be active" picked "$first"
e2e_expect_accessible "$first_pid" "focused Cost"
xdotool type --delay 20 5-
xdotool key Tab
e2e_until "the error box" has_error_box
box=$(error_box)
e2e_until "the error box to be above the window" stacked "$first" "$box"
e2e_until "the error box to take the keyboard" active "$box"
xdotool key Return
e2e_until "the error box to close" no_error_box
e2e_until "window $first to be active again" active "$first"
xdotool type --delay 20 5
xdotool key Tab
xdotool type --delay 20 50
xdotool key Tab
e2e_expect_accessible "$first_pid" \
  "field Cost: 5" \
  "field Retail: 10.00" \
  "focused Markup%"
