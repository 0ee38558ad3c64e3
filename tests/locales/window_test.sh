#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program in each locale, typed into as a person would and read over
# the accessibility bus: the Profit and GST captions in that locale's money
# form, and "." and "," typed into a price field becoming its decimal separator.
# Usage: window_test.sh VARNOK CLOSE_WINDOW
set -euo pipefail
here=$(dirname "$0")
source "$here/../e2e/lib.sh"
source "$here/locales.sh"
e2e_setup "$@"

# The captions, written out by hand from the patterns of the settings table.
# locale      | Profit 6.67 | GST 2.50   | GST 1.50   | GST -1.50
LOCALES_CAPTIONS=$(
  cat <<'TABLE'
en_NZ.UTF-8   | $6.67       | $2.50      | $1.50      | -$1.50
en_US.UTF-8   | $6.67       | $2.50      | $1.50      | -$1.50
de_DE.UTF-8   | 6,67 €      | 2,50 €     | 1,50 €     | -1,50 €
fr_FR.UTF-8   | 6,67 €      | 2,50 €     | 1,50 €     | -1,50 €
nl_NL.UTF-8   | € 6,67      | € 2,50     | € 1,50     | € -1,50
ja_JP.UTF-8   | \uffe56.67  | \uffe52.50 | \uffe51.50 | \uffe5-1.50
TABLE
)

# Inside the private runtime folder, which e2e_setup removes at the end.
locale_dir=$XDG_RUNTIME_DIR/locales
locales_build "$locale_dir"

# Starts the program in a locale and gives its window the keyboard; the
# focus starts in Cost.
start_in() {
  e2e_start_varnok LC_ALL="$1" LOCPATH="$locale_dir"
  pid=$E2E_PID
  window=$(e2e_window_of "$pid")
  # With no window manager nobody gives the window the keyboard focus.
  e2e_focus "$window"
}

# Two copies at most may run, so each is closed before the next starts.
finish() {
  e2e_close "$window"
  e2e_expect_exit "$pid" 0
}

for locale in $(locales_names); do
  echo "--- $locale"
  locales_lookup "$LOCALES_READ" "$locale"
  decimal=$(printf '%b' "\\u${ROW[1]#U+}")
  locales_lookup "$LOCALES_CAPTIONS" "$locale"
  captions=("${ROW[@]}")

  start_in "$locale"
  xdotool type --delay 20 10
  xdotool key Tab
  xdotool type --delay 20 40
  xdotool key Tab
  e2e_expect_accessible "$pid" \
    "field Retail: 16${decimal}67" \
    "field Retail (Inc GST): 19${decimal}17" \
    "label Profit ${captions[1]}" \
    "label GST ${captions[2]}"
  finish

  start_in "$locale"
  # Either key gives the locale's separator, whichever that is.
  for typed in 1.5 2,5; do
    xdotool type --delay 20 "$typed"
    e2e_expect_accessible "$pid" "field Cost: ${typed:0:1}${decimal}5"
    xdotool key BackSpace BackSpace BackSpace
    e2e_expect_accessible "$pid" "field Cost: "
  done
  # A sale below cost: the GST amount is still positive, there is no profit.
  xdotool type --delay 20 20
  xdotool key Tab Tab Tab
  xdotool type --delay 20 10
  xdotool key Tab
  e2e_expect_accessible "$pid" \
    "field Retail (Inc GST): 11${decimal}50" \
    "label GST ${captions[3]}" \
    "label Discount"
  if e2e_accessible "$pid" | grep -q "^label Profit"; then
    e2e_fail "$locale: a Profit caption shows for a loss"
  fi
  finish

  # A negative retail price is the one way to a negative money caption.
  start_in "$locale"
  xdotool type --delay 20 20
  xdotool key Tab Tab Tab
  xdotool type --delay 20 -- -10
  xdotool key Tab
  e2e_expect_accessible "$pid" \
    "field Retail (Inc GST): -11${decimal}50" \
    "label GST ${captions[4]}"
  finish
done
