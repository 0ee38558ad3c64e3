#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The source archives of a release:
# - varnok-VERSION-src.tar.gz names the Debian sources of the Windows build,
#   Qt's as the Qt in QT_PREFIX was built from it, and carries the commit's
#   time;
# - varnok-VERSION-third-party-src.tar holds the source packages that Qt kept,
#   unchanged, with fixed owners and times, in name order, and lists the ones
#   it did not keep;
# - the source archive, unpacked where there is no git, builds with the
#   README's command (scripts/windows/build.sh) a varnok.exe of the same bytes
#   as VARNOK_EXE, this commit's build with the commit's time
#   (scripts/windows/test.sh builds so).
# Skips (77) outside a git checkout: there is no commit to make archives of.
# Usage: check_source_archive.sh VERSION QT_PREFIX VARNOK_EXE
set -euo pipefail

[[ $# -eq 3 ]] || {
  echo "usage: $0 VERSION QT_PREFIX VARNOK_EXE" >&2
  exit 2
}
version=$1
qt=$2
varnok_exe=$3
repo=$(cd "$(dirname "$0")/../.." && pwd -P)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
if [[ "$(git -C "$repo" rev-parse --show-toplevel 2>/dev/null)" != "$repo" ]]; then
  echo "SKIP: $repo is not a git checkout, so there is no commit to make source archives of"
  exit 77
fi
time=$(git -C "$repo" log -1 --format=%ct)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$repo/packaging/windows/source_archive.sh" "$work/out" "$version" "$qt" > /dev/null
archive=$work/out/varnok-$version-src.tar.gz
third_party=$work/out/varnok-$version-third-party-src.tar
for file in "$archive" "$third_party"; do
  [[ -f $file ]] || fail "no $file"
done

mkdir "$work/unpacked"
tar -xzf "$archive" -C "$work/unpacked"
tree=$work/unpacked/varnok-$version
[[ "$(cat "$tree/SOURCE_DATE_EPOCH")" == "$time" ]] ||
  fail "the archive's SOURCE_DATE_EPOCH is not the commit's time ($time)"
qt_version=$(sed -n 's/^qt6-base //p' "$qt/share/varnok-debian-source/SOURCES")
for line in "qt6-base $qt_version" gcc-mingw-w64 mingw-w64 fonts-comfortaa; do
  grep -q "^  $line " "$tree/WINDOWS-BUILD-SOURCES.txt" ||
    fail "WINDOWS-BUILD-SOURCES.txt does not name $line"
done

# The third-party archive: in name order, owned by 0, with the commit's time,
# every file of every .dsc the Qt prefix kept, and a word on the others.
listing=$(tar --list --verbose --numeric-owner --full-time --utc --file="$third_party")
names=$(tar --list --file="$third_party")
[[ $names == "$(LC_ALL=C sort <<<"$names")" ]] || fail "the third-party archive is not in name order"
stamp=$(date -u -d "@$time" '+%F %T')
awk -v stamp="$stamp" '$2 != "0/0" || $4 " " $5 != stamp { print; bad = 1 } END { exit bad }' \
  <<<"$listing" >&2 || fail "the third-party archive has entries not owned by 0/0 or not at $stamp"
mkdir "$work/third-party"
tar -xf "$third_party" -C "$work/third-party"
held=$work/third-party/varnok-$version-third-party-src
while read -r package package_version; do
  dsc=${package}_${package_version#*:}.dsc
  if [[ -f $qt/share/varnok-debian-source/$dsc ]]; then
    for name in "$dsc" $(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
                              on && NF == 3 { print $3 }' "$held/$dsc"); do
      cmp -s "$qt/share/varnok-debian-source/$name" "$held/$name" ||
        fail "the third-party archive does not hold $name as the Qt prefix kept it"
    done
  else
    grep -q "^  $package $package_version: not kept" "$held/CONTENTS.txt" ||
      fail "CONTENTS.txt does not say that the source of $package $package_version was not kept"
  fi
done < "$qt/share/varnok-debian-source/SOURCES"

# The README's command, where there is no git at all: a git that is called
# fails the build.
git -C "$tree" rev-parse --git-dir > /dev/null 2>&1 &&
  fail "$tree lies inside a git repository; run the test with TMPDIR elsewhere"
mkdir "$work/no-git"
printf '#!/bin/sh\necho "git was called: $*" >&2\nexit 127\n' > "$work/no-git/git"
chmod +x "$work/no-git/git"
(cd "$tree" && env -u SOURCE_DATE_EPOCH PATH="$work/no-git:$PATH" bash scripts/windows/build.sh) \
  > "$work/build.log" 2>&1 || {
  tail -n 50 "$work/build.log" >&2
  fail "scripts/windows/build.sh does not build the unpacked source"
}
for file in window/varnok.exe "varnok-$version-win64.exe" "varnok-$version-win64.zip" \
  "varnok-$version-third-party-src.tar"; do
  [[ -f $tree/build-win/$file ]] || fail "the build of the unpacked source made no $file"
done

if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
  echo "SKIP: the unpacked source builds, but this checkout has changes that are not" \
    "committed, so its varnok.exe is not the commit's to compare with"
  exit 77
fi
cmp -s "$tree/build-win/window/varnok.exe" "$varnok_exe" ||
  fail "the unpacked source builds a varnok.exe other than $varnok_exe" \
    "(both should be commit $(git -C "$repo" rev-parse --short HEAD) built at SOURCE_DATE_EPOCH=$time)"
echo "varnok-$version-src.tar.gz unpacks to a tree that builds, without git, the same varnok.exe;" \
  "the third-party archive holds what Qt kept"
