#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The popup menu on each price label copies that field's formula.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

e2e_open_window

# Each label is right-aligned, so a point a little left of its right edge, at
# half its height, lies on its text. Window-relative pixels; the formulas are
# copied character for character, the odd parentheses included.
labels=(
  "Cost       56  44  round(retail *(100-Margin)*100)/10000"
  "Margin%    57  83  round(Retail-Cost)/Retail*100"
  "Markup%    57  122 round(Retail-Cost)/Cost)*100"
  "Retail     58  183 round(Cost/(100-Margin)*10000)/100"
  "Retail+GST 56  229 Retail*1.15"
)

for row in "${labels[@]}"; do
  read -r name x y formula <<<"$row"
  e2e_clear_clipboard
  xdotool mousemove --window "$window" "$x" "$y" click --delay 0 3
  e2e_until "the popup menu of the $name label" e2e_menu_open
  # The menu's one entry: "Copy formula to Clipboard".
  xdotool key Down Return
  copied=$(e2e_wait_clipboard)
  [[ $copied == "$formula" ]] || e2e_fail "$name label copied \"$copied\", expected \"$formula\""
  e2e_until "the popup menu to close" e2e_menu_closed
done

e2e_close "$window"
e2e_expect_exit "$pid" 0
