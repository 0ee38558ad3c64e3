#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Prints the SOURCE_DATE_EPOCH that a Windows build in BUILD_DIR is made with:
# the time of the commit built (commit_time.sh), whatever the caller exported,
# so a time left in the shell from an earlier commit cannot win; one that
# differs is named on stderr. rcc writes the time into the program's
# resources, and a build folder does not see it change: resources made there
# with another time are removed, to be made anew.
#   scripts/windows/source_date.sh BUILD_DIR
set -euo pipefail
build=$1

time=$(bash "$(dirname "$0")/commit_time.sh")
if [ -n "${SOURCE_DATE_EPOCH:-}" ] && [ "$SOURCE_DATE_EPOCH" != "$time" ]; then
  echo "note: SOURCE_DATE_EPOCH is $SOURCE_DATE_EPOCH here, not the time of the commit built;" \
    "building with the commit's time, $time ($(date -u -d "@$time" '+%F %T UTC'))" >&2
fi
if [ "$(cat "$build/source-date-epoch" 2>/dev/null)" != "$time" ]; then
  [ ! -d "$build" ] || find "$build" -name 'qrc_*.cpp' -delete
  mkdir -p "$build"
  echo "$time" > "$build/source-date-epoch"
fi
echo "$time"
