#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Not a test: prints what Orca says as the program starts and after each
# step, for looking into what a screen-reader user hears.
#   orca_speak.sh VARNOK CLOSE_WINDOW STEP...
# A STEP is a string of words as orca_lib.sh's orca_keys takes them, e.g.
#   orca_speak.sh build/window/varnok build/tests/e2e/varnok_close_window \
#     'type:10 Tab' 'type:40 Tab' 'action:Minutes Calculator'
# Each step ends when Orca has been quiet for a second.
# ORCA_DEBUG_LOG=FILE keeps Orca's whole debug log there.
set -euo pipefail
source "$(dirname "$0")/orca_lib.sh"
# The steps reach the copy of this script that runs inside the session
# through the environment, one a line.
if [[ -z ${E2E_INSIDE:-} ]]; then export ORCA_STEPS; ORCA_STEPS=$(printf "%s\n" "${@:3}"); fi
orca_setup "$1" "$2"
mapfile -t steps <<<"$ORCA_STEPS"
trap 'orca_cleanup; [[ -z ${ORCA_DEBUG_LOG:-} ]] || cp "$ORCA_LOG" "$ORCA_DEBUG_LOG"' EXIT

orca_mark
e2e_open_window
orca_wait "Orca to read the window" "$E2E_TITLE"
orca_settle
echo "== start"
orca_spoken
for step in "${steps[@]}"; do
  [[ -n $step ]] || continue
  orca_mark
  # shellcheck disable=SC2086 # the keys are words
  orca_keys $step
  orca_settle
  echo "== $step"
  orca_spoken
done
