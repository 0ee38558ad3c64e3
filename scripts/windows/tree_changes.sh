#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Lists, as git status --short does, what in this tree differs from the commit
# checked out: changed, added and removed files, staged or not, and files git
# does not know that are not ignored. The build folder BUILD_DIR is left out
# wherever it lies. Lists nothing in an unpacked source archive (no git of
# its own): its source is the archive. A release is built from a tree for
# which this lists nothing, so the program is the commit's and the source
# archive, made from the commit, holds the program's source.
#   scripts/windows/tree_changes.sh BUILD_DIR
set -euo pipefail
build=$1
repo=$(cd "$(dirname "$0")/../.." && pwd -P)

# As in commit_time.sh: only git's own checkout of this tree counts.
[ "$(git -C "$repo" rev-parse --show-toplevel 2>/dev/null)" = "$repo" ] || exit 0
pathspec=(.)
build=$(cd "$repo" && realpath -m "$build")
case $build in
  "$repo"/*) pathspec+=(":(exclude,top)${build#"$repo"/}") ;;
esac
git -C "$repo" status --short --untracked-files=all -- "${pathspec[@]}"
