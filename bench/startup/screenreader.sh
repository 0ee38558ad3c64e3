#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The start-up benchmark with a screen reader running; run by
# `run.sh --screen-reader`, which sets BUILD, ROUNDS, CSV and STARTUP_LOG.
# The session is the screen reader tests' own: a private X server, session
# bus and accessibility bus, openbox, and Orca with its default settings.
set -euo pipefail
source "$(dirname "$0")/../../tests/accessibility/orca_lib.sh"
source "$(dirname "$0")/run.sh" --functions
orca_setup "$@"
# Qt loads its accessibility bridge because the screen reader is on, as on a
# desktop, not because it is told to.
unset QT_LINUX_ACCESSIBILITY_ALWAYS_ON
# shellcheck disable=SC2034 # read by launch()
COUNT=("$BUILD/bench/startup/startup_widget_count")
launch 1.10 "$STARTUP_LOG" "$BUILD/window/varnok" -- "$BUILD/bench/startup/startup_bare"
