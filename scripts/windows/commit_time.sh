#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Prints the time of the commit this tree holds, in seconds since 1970: from
# git in a checkout, or from the file SOURCE_DATE_EPOCH that the source archive
# of a release carries in its top folder (the archive holds no git).
# The builds take it as SOURCE_DATE_EPOCH, so the packages hold no build time.
#   scripts/windows/commit_time.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd -P)

# Only git's own checkout of this tree counts: an unpacked archive that lies
# inside some other repository must not take that repository's time.
if [ "$(git -C "$repo" rev-parse --show-toplevel 2>/dev/null)" = "$repo" ]; then
  git -C "$repo" log -1 --format=%ct
elif [ -f "$repo/SOURCE_DATE_EPOCH" ]; then
  time=$(cat "$repo/SOURCE_DATE_EPOCH")
  [[ $time =~ ^[0-9]+$ ]] || { echo "$repo/SOURCE_DATE_EPOCH holds '$time', not a time in seconds" >&2; exit 1; }
  echo "$time"
else
  echo "$repo is neither a git checkout nor an unpacked source archive (no SOURCE_DATE_EPOCH file):" \
    "the commit's time is unknown; write it, in seconds since 1970, into $repo/SOURCE_DATE_EPOCH" >&2
  exit 1
fi
