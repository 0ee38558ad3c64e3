#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What a screen reader on Windows is told of the changes the user did not
# move to: the Windows program under Wine with a UI Automation client of our
# own listening (uia_listener.exe, which writes each notification's text as a
# line), driven by keys and mouse along the walk of the Orca test
# (tests/accessibility/orca_test.sh). After each step the announcements heard
# for it are checked: every one, in order, word for word. Wine 10 passes no
# notification on to a client; there the listener hears them where the
# program hands them to UI Automation (see uia_listener.cpp).
# Usage: screen_reader_test.sh VARNOK_EXE UIA_LISTENER_EXE
set -euo pipefail
source "$(dirname "$0")/lib.sh"
wine_setup "$@"
exe=$1
listener=$2

# In the test's own Wine prefix, which goes when the test ends.
heard=$WINEPREFIX/heard.txt
notes=$WINEPREFIX/listener.txt
stop=$WINEPREFIX/stop-listening

wine_start "$exe"
varnok_pid=$WINE_PID
window=$(wine_window '^Calculate Margin')
# No window manager gives the new window the keyboard.
xdotool windowfocus --sync "$window"

# Started after the window, as a screen reader that comes to a running
# program: its first request is what makes the program raise announcements.
wine "$listener" "Calculate Margin" "$(winepath -w "$stop")" >"$heard" 2>"$notes" &
listener_pid=$!
deadline=$((SECONDS + E2E_TIMEOUT))
until grep -qx 'uia_listener: ready' "$notes" 2>/dev/null; do
  if e2e_ended "$listener_pid" || ((SECONDS >= deadline)); then
    cat "$notes" >&2
    e2e_fail "the listener does not listen"
  fi
  sleep 0.1
done

click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}
# The error box: waits for it, and closes it with Enter.
close_error_box() {
  local box
  box=$(wine_window '^varnok$')
  xdotool windowfocus --sync "$box"
  xdotool key Return
  e2e_until "the error box to close" wine_no_window '^varnok$'
}
act() {
  local action
  for action in "$@"; do
    case $action in
      type:*) xdotool type --delay 40 -- "${action#type:}" ;;
      click:*) IFS=, read -r x y <<<"${action#click:}" && click "$x" "$y" ;;
      box) close_error_box ;;
      *) xdotool key --delay 40 "$action" ;;
    esac
  done
}

# A table cell without the blanks around it.
trim() {
  local text=${1#"${1%%[![:space:]]*}"}
  echo "${text%"${text##*[![:space:]]}"}"
}

heard_lines() {
  local count
  count=$(wc -l <"$heard")
  echo "$count"
}
heard_at_least() {
  (($(heard_lines) >= $1))
}

# Lines of $heard checked so far.
checked=0
# Runs one row's actions and checks what was heard for them. A row that
# expects nothing is checked by the next one: anything it raised would be
# heard there first.
step() {
  local actions=$1
  shift
  local expected=("$@") words got
  read -ra words <<<"$actions"
  act "${words[@]}"
  ((${#expected[@]} > 0)) || return 0
  local want=$((checked + ${#expected[@]}))
  e2e_until "what \"$actions\" announces" heard_at_least "$want"
  mapfile -t got < <(sed -n "$((checked + 1)),${want}p" "$heard")
  if [[ ${got[*]@Q} != "${expected[*]@Q}" ]]; then
    printf 'expected:\n' >&2
    printf '  %s\n' "${expected[@]}" >&2
    printf 'heard since the last step:\n' >&2
    sed -n "$((checked + 1)),\$p" "$heard" | sed 's/^/  /' >&2
    e2e_fail "after \"$actions\" the announcements are not the expected ones"
  fi
  checked=$want
}

# Each row: actions, then the announcements they make, in order. Actions:
# type:TEXT; click:X,Y in the window's client area (the places are those of
# typical_use_test.sh); box, the error box closed with Enter; anything else is
# a key. An announcement names what the program wrote, in reading order; the
# field the focus moves to is left out (the screen reader reads it with the
# focus), and a caption left empty is said "blank".
mapfile -t rows <<'EOF'
# Margin panel. A cost alone prices nothing: the profit caption empties.
type:10 Tab            | Profit blank
# The margin prices the article; the focus goes on to Markup%.
type:40 Tab            | Margin% 40.012, Profit $6.67, Retail 16.67, GST $2.50, Retail (Inc GST) 19.17
# A negative markup sells below cost: the warning shows, the profit goes.
# With every price known the cost is written in full.
type:-20 Tab           | Cost 10.00, Margin% -25, Discount, Profit blank, GST $1.20, Retail (Inc GST) 9.20
shift+Tab shift+Tab    |
# "5-" is no number: the error box, and nothing to announce over it or after.
type:5- Tab box        |
type:40 Tab            | Margin% 40.012, No discount, Profit $6.67, Retail 16.67, GST $2.50, Retail (Inc GST) 19.17

# Minutes panel (the clock button): the panel, as the focus stays out of it;
# then the minutes rewritten and the hours fraction after Go.
click:225,282          | Minutes Calculator
click:134,167 type:1:30 click:183,166 | Total Mins 90, Calculated Hours Fraction 1.5

# The calculator takes the focus, which names it: no announcement. Then its
# display after a key that computes, and its error.
click:263,282          |
type:12+3=             | Display 15
type:*4+               | Display 60
Escape type:1/0=       | Display Error
EOF
for row in "${rows[@]}"; do
  [[ $row =~ ^[[:space:]]*(#|$) ]] && continue
  IFS='|' read -ra pieces <<<"$row"
  expected=()
  for piece in "${pieces[@]:1}"; do
    piece=$(trim "$piece")
    [[ -z $piece ]] || expected+=("$piece")
  done
  step "$(trim "${pieces[0]}")" "${expected[@]}"
done

# The listener lets go of the program, which goes on and closes normally;
# nothing more was heard.
touch "$stop"
e2e_expect_exit "$listener_pid" 0
if (($(heard_lines) != checked)); then
  printf 'heard after the last step:\n' >&2
  sed -n "$((checked + 1)),\$p" "$heard" | sed 's/^/  /' >&2
  e2e_fail "announcements after the last step"
fi
xdotool key alt+F4
e2e_expect_exit "$varnok_pid" 0
