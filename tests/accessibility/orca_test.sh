#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What a blind user hears: the program driven by keys alone under Orca, the
# screen reader of Debian's desktops, with its default settings, and what
# Orca speaks checked against what the window shows. The buttons, which are
# no tab stops, are reached as such a user reaches them: through Orca's flat
# review, or pressed through their accessible action.
#
# Each row: the keys (see orca_lib.sh's orca_keys), then what Orca says, in
# this order, a piece with a figure once only (no figure is said twice for
# one action); "~" starts a run of pieces that may come before or amid the
# ones before (a focused field and the announcement of what the calculation
# wrote), "!" a piece that must not be said.
set -euo pipefail
source "$(dirname "$0")/orca_lib.sh"
orca_setup "$@"

orca_mark
e2e_open_window
# The title, then the field that has the focus, by name and role.
orca_wait "Orca to read the window and the focused field" "$E2E_TITLE" "Cost" "text"
orca_settle

orca_rows <<'EOF'
# A label's menu: the label found by flat review (its top line, the next
# line, the first word read as an object: Orca 43 says "Cost label", Orca 48
# "Cost" with its hint), its menu opened by its action
# (Orca 43's flat-review right click, KP_Multiply, sends a mouse click that
# opens it only now and then in this session), read with its entry, and
# closed.
KP_Insert+KP_Home       | Hint: Only two filled fields are needed to calculate all
KP_Page_Up KP_Insert+KP_Begin | Cost
menu:Cost               | Copy formula to Clipboard
Escape                  |

# Margin panel. Each figure once, with its name: the field the focus moves
# to, and what the calculation wrote, in reading order.
type:10 Tab             | Margin% | text
type:40 Tab             | Markup% | text | 66.7 | ~Margin% 40.012 | Profit $6.67 | Retail 16.67 | GST $2.50 | Retail (Inc GST) 19.17
Tab                     | Retail | text | 16.67
# The GST-inclusive field by its own name, not as a second "Retail".
Tab                     | Retail (Inc GST) | text | 19.17 | !Retail text
shift+Tab               | Retail | text | 16.67
# Enter moves on like Tab; a value is read whole, every character of it.
Return                  | Retail (Inc GST) | text | 19.17
Return                  | Cost | text | 10.00 | !10.0
Tab                     | Margin% | text
Tab                     | Markup% | text
# A negative markup is a discount off the cost: the warning is spoken.
type:-20 Tab            | Retail | text | 8.00 | ~Margin% -25 | Discount | GST $1.20 | Retail (Inc GST) 9.20
# The error box is read whole; the field that takes the focus back is named.
shift+Tab shift+Tab     | Margin% | text
type:5- Tab             | alert | "5-" is not a valid number. | OK | button
Return                  | Margin% | text | 5-
type:40 Tab             | Markup% | text

# The buttons through flat review: its last line; back by words to the
# button before the last, read as an object (Orca 43 says "push button",
# Orca 48 "button"); pressed with flat review's left click (see orca_keys:
# Orca 43's click does not press it, so there its action does). The switch
# is spoken, and flat review then shows the shown panel only.
KP_Insert+KP_Page_Up    | Minutes Calculator | Full Calculator
KP_Left KP_Left KP_Insert+KP_Begin | Minutes Calculator | button
click:Minutes Calculator | Minutes Calculator
KP_Insert+KP_Page_Up    | Full Calculator | !Minutes Calculator | !Profit

# Minutes panel: a rewritten field and the hours fraction are spoken.
Tab                     | Total Mins | text
type:1:30 action:Do the calculation | Total Mins 90 | Calculated Hours Fraction 1.5
shift+Tab               | Mins per Item | text
type:2:15 Tab           | Total Mins | text | 90 | ~Mins per Item 135

# Calculator panel, by its button's action: the display after =, after an
# operator that computes, and the error.
action:Full Calculator  | Full Calculator
type:12+3=              | Display 15 | !Display 12
type:*4+                | Display 60
Escape type:1/0=        | Display Error
Escape action:<<        | Margin Calculator
EOF

e2e_close "$window"
e2e_expect_exit "$pid" 0
