#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The calculator panel: a sum pasted in and its result copied out through the
# calculator's popup menu, then the Close key back to the margin panel.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

e2e_open_window
e2e_expect_accessible "$pid" "field Cost: "

# Window-relative pixels.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click "$3"
}

# Opens the calculator's popup menu on its display and picks an entry with
# Down presses: the first goes to "Copy display to Clipboard", the separators
# are skipped, so the third reaches "Paste display from Clipboard".
# Each menu is opened from its own spot on the display: a right press on the
# spot of the last one, within the double-click time, is a double-click and
# opens no menu.
choose_from_menu() {
  local downs=$1 x=$2 keys=()
  click "$x" 22 3
  e2e_until "the calculator's popup menu" e2e_menu_open
  for ((; downs > 0; downs--)); do keys+=(Down); done
  xdotool key "${keys[@]}" Return
  e2e_until "the popup menu to close" e2e_menu_closed
}

clipboard_is_sum() {
  local text
  text=$(e2e_clipboard) && [[ $text == "12+3=" ]]
}

click 263 282 1 # the calculator button of the margin panel
# The display shows its number followed by one blank.
e2e_expect_accessible "$pid" "label 0 "

# xclip stays in the background as the clipboard's owner, so the text is still
# there when the calculator reads it.
printf '12+3=' | xclip -i -selection clipboard >/dev/null 2>&1
e2e_until "the sum on the clipboard" clipboard_is_sum
choose_from_menu 3 150
e2e_expect_accessible "$pid" "label 15 "

e2e_clear_clipboard
choose_from_menu 1 100
copied=$(e2e_wait_clipboard)
[[ $copied == "15" ]] || e2e_fail "the display copied \"$copied\", expected \"15\""

click 31 89 1 # the "<<" key, top left of the keypad
e2e_expect_accessible "$pid" "field Cost: " "field Retail: "
if e2e_accessible "$pid" | grep -Fxq "label 15 "; then
  e2e_fail "the calculator still shows beside the margin panel"
fi

e2e_close "$window"
e2e_expect_exit "$pid" 0
