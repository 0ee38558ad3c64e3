#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The window at twice the pixel density: twice the size in device pixels, and
# the drawn parts (gradient, rounded frames) drawn at the finer resolution
# rather than stretched or left at their logical size. The screenshot is left
# in the working folder as hidpi_screenshot.png for a look by eye.
set -euo pipefail
source "$(dirname "$0")/a11y_lib.sh"
e2e_setup "$@"
command -v import >/dev/null || e2e_skip "ImageMagick's import is not installed"

export QT_SCALE_FACTOR=2
e2e_start_varnok
pid=$E2E_PID
window=$(e2e_window_of "$pid")
e2e_expect_accessible "$pid" "field Cost: " "label Profit \$0.00"

geometry=$(xwininfo -id "$window")
value() { awk -F: -v key="$1" '$1 ~ key { gsub(/ /, "", $2); print $2 }' <<<"$geometry"; }
left=$(value "Absolute upper-left X")
top=$(value "Absolute upper-left Y")
size="$(value Width)x$(value Height)"
[[ $size == 590x626 ]] || e2e_fail "the window is $size device pixels, expected 590x626"

# Drawing may still be under way after the tree is complete.
sleep 1
import -window root -depth 8 hidpi_screenshot.ppm
import -window root hidpi_screenshot.png

# Window-relative device pixels: logical pixels times two.
probes=(
  # x   y    colour   tolerance  why
  "560  2   #C0D2F1  4  header gradient, top row: header blue"
  "560  34  #CBDBF1  4  header gradient, middle row: halfway, so it spans 64 rows"
  "560  65  #D5E4F2  4  header gradient, bottom row: panel blue"
  "140  120 #D5E4F2  0  Cost frame's bottom-left pixel, cut away by the rounding"
  "141  121 #D5E4F2  0  the same logical pixel, all four of its device pixels"
  "142  121 #F0F8F9  0  the next logical pixel along the bottom row: frame white"
  "140  119 #F0F8F9  0  the logical row above reaches the frame's edge"
)
points=()
for probe in "${probes[@]}"; do
  read -r x y _ <<<"$probe"
  points+=("$((left + x)),$((top + y))")
done
mapfile -t colours < <("$E2E_PYTHON" "$A11Y_DIR/pixel_colours.py" hidpi_screenshot.ppm "${points[@]}")
[[ ${#colours[@]} -eq ${#probes[@]} ]] || e2e_fail "cannot read the screenshot's pixels"

channel() { echo $((16#${1:$2:2})); }
failed=0
for i in "${!probes[@]}"; do
  read -r x y expected tolerance why <<<"${probes[i]}"
  actual=${colours[i]}
  for at in 1 3 5; do
    difference=$(($(channel "$actual" "$at") - $(channel "$expected" "$at")))
    if ((difference > tolerance || -difference > tolerance)); then
      echo "pixel $x,$y is $actual, expected $expected (±$tolerance): $why" >&2
      failed=1
      break
    fi
  done
done
((failed == 0)) || e2e_fail "the window is not drawn at twice the density"

e2e_close "$window"
e2e_expect_exit "$pid" 0
