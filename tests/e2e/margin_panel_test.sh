#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Typical use of the margin panel, typed as a person would: Cost 10, Margin 40.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
e2e_setup "$@"

e2e_open_window

# The focus starts in Cost, so the first digits land there.
xdotool type --delay 20 10
xdotool key Tab
xdotool type --delay 20 40
xdotool key Tab

e2e_expect_accessible "$pid" \
  "field Cost: 10" \
  "field Margin%: 40.012" \
  "field Markup%: 66.7" \
  "field Retail: 16.67" \
  "field Retail (Inc GST): 19.17" \
  "label Profit \$6.67" \
  "label GST \$2.50"
if e2e_accessible "$pid" | grep -Fxq "label Discount"; then
  e2e_fail "the discount warning shows for a price above the cost"
fi

# Reading the fields back through the clipboard: entering a field selects its
# text, Ctrl+C copies it. The second Tab entered Markup; each further Tab
# enters the next field in tab order.
fields=(
  "Markup%       66.7"
  "Retail        16.67"
  "Retail+GST    19.17"
  # Leaving a field with all five filled rewrites them in their standard
  # forms, and Cost has two decimals in its own.
  "Cost          10.00"
  "Margin%       40.012"
)
first=1
for row in "${fields[@]}"; do
  read -r name expected <<<"$row"
  ((first)) || xdotool key Tab
  first=0
  e2e_clear_clipboard
  xdotool key ctrl+c
  copied=$(e2e_wait_clipboard)
  [[ $copied == "$expected" ]] || e2e_fail "$name field copied \"$copied\", expected \"$expected\""
done

e2e_close "$window"
e2e_expect_exit "$pid" 0
