#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Prints the SOURCE_DATE_EPOCH that a Windows build in BUILD_DIR is made with:
# the one set (set but empty counts as unset, as for the compilers), or else
# the commit's time (commit_time.sh). rcc writes it into the program's
# resources, and a build folder does not see it change: resources made there
# with another time are removed, to be made anew.
#   scripts/windows/source_date.sh BUILD_DIR
set -euo pipefail
build=$1

time=${SOURCE_DATE_EPOCH:-}
[ -n "$time" ] || time=$(bash "$(dirname "$0")/commit_time.sh")
if [ "$(cat "$build/source-date-epoch" 2>/dev/null)" != "$time" ]; then
  [ ! -d "$build" ] || find "$build" -name 'qrc_*.cpp' -delete
  mkdir -p "$build"
  echo "$time" > "$build/source-date-epoch"
fi
echo "$time"
