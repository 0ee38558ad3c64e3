#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What a Windows build takes from the tree it builds, on small made-up trees:
# the time is the commit's (or an unpacked archive's) whatever the caller
# exported, the changes that stop a release are the ones listed, and a
# release build of a changed tree stops before it builds anything.
#   scripts/windows/release_tree_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v git >/dev/null || { echo "SKIPPED: git is not installed" >&2; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
git() { command git -c user.name=Test -c user.email=test@example.invalid "$@"; }

# A checkout with the scripts under test, committed at a known time.
commit_time=1700000000
make_repo() {
  local repo=$1
  mkdir -p "$repo/scripts/windows"
  cp "$here"/{commit_time,source_date,tree_changes,build}.sh "$repo/scripts/windows/"
  printf '/build*/\n*.log\n' > "$repo/.gitignore"
  echo "int main() {}" > "$repo/main.cpp"
  git -C "$repo" init -q
  git -C "$repo" add -A
  GIT_COMMITTER_DATE="@$commit_time +0000" git -C "$repo" commit -q -m first
}

# Each row: a name, what is done to a clean checkout, the build folder, and
# the changes the release check must list (one a line, as git status --short).
rows=(
  "clean|:|build-win|"
  "changed file|echo '// x' >> main.cpp|build-win| M main.cpp"
  "staged new file|echo x > new.cpp && git add new.cpp|build-win|A  new.cpp"
  "removed file|rm main.cpp|build-win| D main.cpp"
  "untracked file|mkdir -p src && echo x > src/extra.cpp|build-win|?? src/extra.cpp"
  "ignored file|echo x > notes.log|build-win|"
  "the build folder itself, not ignored|mkdir out && echo x > out/varnok.exe|out|"
  "another unignored folder beside it|mkdir out other && touch out/a other/b|out|?? other/b"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name change build expected <<< "$row"
  repo=$work/repo-${name// /-}
  make_repo "$repo"
  (cd "$repo" && eval "$change")
  got=$(bash "$repo/scripts/windows/tree_changes.sh" "$build")
  [ "$got" = "$expected" ] || fail "$name: the release check lists '$got', not '$expected'"
  # A release build stops at once when there is anything to list: before
  # packages, Qt or the program (build.sh would install packages first).
  if [ -n "$expected" ]; then
    if out=$(bash "$repo/scripts/windows/build.sh" "$build" 2>&1); then
      fail "$name: a release build of the changed tree went on"
    elif ! grep -q "a release is built" <<< "$out"; then
      fail "$name: a release build of the changed tree failed without saying why: $out"
    fi
  fi
done

# An unpacked source archive has no git of its own, even inside another
# checkout whose changes are not its own; its time is its SOURCE_DATE_EPOCH.
make_repo "$work/outer"
archive=$work/outer/unpacked/varnok-1.0
mkdir -p "$archive/scripts/windows"
cp "$here"/{commit_time,source_date,tree_changes}.sh "$archive/scripts/windows/"
echo 1600000000 > "$archive/SOURCE_DATE_EPOCH"
got=$(bash "$archive/scripts/windows/tree_changes.sh" build-win)
[ -z "$got" ] || fail "unpacked archive: the release check lists '$got', not nothing"

# The time each build takes, whatever the caller exported. Each row: a name,
# the tree, SOURCE_DATE_EPOCH in the environment ("-" for unset), the time
# expected, and whether the caller's time is named as not used.
repo=$work/times
make_repo "$repo"
rows=(
  "unset|$repo|-|$commit_time|no"
  "empty|$repo||$commit_time|no"
  "the commit's|$repo|$commit_time|$commit_time|no"
  "stale, from an earlier commit|$repo|1690000000|$commit_time|yes"
  "archive, unset|$archive|-|1600000000|no"
  "archive, stale|$archive|1690000000|1600000000|yes"
)
for row in "${rows[@]}"; do
  IFS='|' read -r name tree caller expected named <<< "$row"
  if [ "$caller" = - ]; then
    caller_env=(-u SOURCE_DATE_EPOCH)
  else
    caller_env=("SOURCE_DATE_EPOCH=$caller")
  fi
  got=$(cd "$tree" && env "${caller_env[@]}" bash scripts/windows/source_date.sh build-win 2> "$work/note")
  [ "$got" = "$expected" ] || fail "time, $name: $got, not $expected"
  if [ "$named" = yes ]; then
    grep -q "SOURCE_DATE_EPOCH is $caller here, not the time of the commit" "$work/note" ||
      fail "time, $name: the caller's time is not named: $(cat "$work/note")"
  else
    [ ! -s "$work/note" ] || fail "time, $name: says '$(cat "$work/note")' when there is nothing to say"
  fi
done

# rcc's output made with another time is made anew; with the same, it stays.
mkdir -p "$repo/build-win/window"
touch "$repo/build-win/window/qrc_varnok.cpp"
(cd "$repo" && bash scripts/windows/source_date.sh build-win > /dev/null)
[ -f "$repo/build-win/window/qrc_varnok.cpp" ] || fail "rcc's output made with the same time was removed"
echo 1 > "$repo/build-win/source-date-epoch"
(cd "$repo" && bash scripts/windows/source_date.sh build-win > /dev/null)
[ ! -f "$repo/build-win/window/qrc_varnok.cpp" ] || fail "rcc's output made with another time stays"

if ((failures)); then
  echo "$failures failed" >&2
  exit 1
fi
echo "the time and the release check are the commit's"
