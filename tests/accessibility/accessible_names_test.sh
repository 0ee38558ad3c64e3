#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Every panel as a screen reader meets it: each field, button and caption found
# by its accessible name, the panels switched and the buttons used through the
# buttons' own accessible actions, with no mouse.
set -euo pipefail
source "$(dirname "$0")/a11y_lib.sh"
e2e_setup "$@"

e2e_open_window

margin_panel=(
  "field Cost: "
  "field Margin%: "
  "field Markup%: "
  "field Retail: "
  "field Retail (Inc GST): "
  "label Cost"
  "label Margin%"
  "label Markup%"
  "label Retail"
  "label Retail (Inc GST)"
  "label GST \$0.00"
  "button Minutes Calculator"
  "button Full Calculator"
  "button Clear"
)
minutes_panel=(
  "field Items Qty: 0"
  "field Mins per Item: "
  "field Total Mins: "
  "field Calculated Hours Fraction: 0"
  "label Items Qty"
  "label Mins per Item"
  "label Total Mins"
  "label Calculated Hours Fraction"
  "button Fill Total Minutes"
  "button Do the calculation"
  "button Copy to clipboard"
  "button Varnok"
  "button Full Calculator"
  "button Clear"
)
calculator_keys=(
  "<<" M BSp CE C
  7 8 9 / Sqrt
  4 5 6 "*" %
  1 2 3 - 1/x
  0 +/- . + "="
)
memory_keys=(MC MR MS M+ M-)
calculator_panel=("label 0 ")
for key in "${calculator_keys[@]}"; do calculator_panel+=("button $key"); done
memory_panel=()
for key in "${memory_keys[@]}"; do memory_panel+=("button $key"); done

e2e_expect_accessible "$pid" "${margin_panel[@]}" "label Profit \$0.00"
a11y_expect_gone "$pid" "label Discount" "field Items Qty: 0" "button <<" "label (Inc GST)"

# A price below the cost: the warning caption appears, the profit caption
# empties.
xdotool type --delay 20 10
xdotool key Tab Tab Tab
xdotool type --delay 20 8
xdotool key Tab
e2e_expect_accessible "$pid" "field Cost: 10" "field Margin%: -25" "field Retail: 8" \
  "field Retail (Inc GST): 9.20" "label Discount" "label GST \$1.20" "label "

a11y_press "$pid" "Clear"
e2e_expect_accessible "$pid" "field Cost: " "field Retail: " "label Profit \$0.00" "label GST \$0.00"

# Leaving the empty fields for the minutes panel works the empty prices out:
# no profit, so its caption empties.
a11y_press "$pid" "Minutes Calculator"
e2e_expect_accessible "$pid" "${minutes_panel[@]}"
a11y_expect_gone "$pid" "field Cost: " "button Minutes Calculator"

a11y_press "$pid" "Varnok"
e2e_expect_accessible "$pid" "${margin_panel[@]}"
a11y_expect_gone "$pid" "field Items Qty: 0" "button Varnok"

a11y_press "$pid" "Full Calculator"
e2e_expect_accessible "$pid" "${calculator_panel[@]}"
a11y_expect_gone "$pid" "field Cost: " "${memory_panel[@]}"

# The keys work through their actions too; the display reads as a label.
for key in 1 2 + 3 =; do a11y_press "$pid" "$key"; done
e2e_expect_accessible "$pid" "label 15 "
a11y_press "$pid" "M"
e2e_expect_accessible "$pid" "${memory_panel[@]}"

a11y_press "$pid" "<<"
e2e_expect_accessible "$pid" "${margin_panel[@]}"
a11y_expect_gone "$pid" "label 15 " "button <<"

# The minutes panel's own way to the calculator.
a11y_press "$pid" "Minutes Calculator"
e2e_expect_accessible "$pid" "${minutes_panel[@]}"
a11y_press "$pid" "Full Calculator"
e2e_expect_accessible "$pid" "label 15 " "button <<"

e2e_close "$window"
e2e_expect_exit "$pid" 0
