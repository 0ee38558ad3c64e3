#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Writes the corresponding source of a Windows release beside its packages:
#
# OUT_DIR/varnok-VERSION-src.tar.gz holds the tree of the commit checked out
# (HEAD) under varnok-VERSION/, with SOURCE_DATE_EPOCH (the commit's time, for
# builds of the unpacked tree, which has no git) and WINDOWS-BUILD-SOURCES.txt,
# which names the Debian source packages, with their versions, that went into
# varnok.exe: Qt as the Qt in QT_PREFIX was built from it, the compiler and
# its runtime libraries, the C runtime, the font.
#
# OUT_DIR/varnok-VERSION-third-party-src.tar holds those of the Debian source
# packages that the Qt in QT_PREFIX kept when it was built (.dsc with the
# files it names), checked against the .dsc, and CONTENTS.txt, which lists
# them and says which were not kept.
#
# Both archives' bytes depend only on the commit and those source packages.
# In an unpacked source archive there is no git to take the tree from: the
# source of that tree is the archive it came from, and only the third-party
# archive is made.
# Usage: source_archive.sh OUT_DIR VERSION QT_PREFIX
set -euo pipefail

[[ $# -eq 3 ]] || {
  echo "usage: $0 OUT_DIR VERSION QT_PREFIX" >&2
  exit 2
}
out=$1
version=$2
qt=$3
repo=$(cd "$(dirname "$0")/../.." && pwd -P)
time=$(bash "$repo/scripts/windows/commit_time.sh")
kept=$qt/share/varnok-debian-source
[[ -f $kept/SOURCES ]] || {
  echo "$qt keeps no record of the Debian sources it was built from ($kept/SOURCES):" \
    "it was built by an older scripts/windows/build-qt.sh" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
out=$(realpath "$out")

# The files a .dsc names, one a line: "SHA256 NAME".
dsc_files() {
  awk '/^Checksums-Sha256:/ { in_list = 1; next }
       /^[^ ]/ { in_list = 0 }
       in_list && NF == 3 { print $1, $3 }' "$1"
}

# The third-party archive: each source package SOURCES names whose .dsc the
# Qt prefix holds, with every file the .dsc names, unchanged.
third_party=varnok-$version-third-party-src
mkdir "$work/$third_party"
declare -A kept_version
contents=()
while read -r package package_version; do
  dsc=$kept/${package}_${package_version#*:}.dsc
  if [[ ! -f $dsc ]]; then
    contents+=("  $package $package_version: not kept (the Debian archive did not serve it whole when Qt was built)")
    continue
  fi
  cp "$dsc" "$work/$third_party/"
  while read -r sum name; do
    [[ -f $kept/$name ]] || { echo "$kept/$name, named by $dsc, is missing" >&2; exit 1; }
    echo "$sum  $kept/$name" | sha256sum --quiet -c - >&2 ||
      { echo "$kept/$name does not match its checksum in $dsc" >&2; exit 1; }
    cp "$kept/$name" "$work/$third_party/"
  done < <(dsc_files "$dsc")
  kept_version[$package]=$package_version
  contents+=("  $package $package_version: $(basename "$dsc") and the files it names")
done < "$kept/SOURCES"
[[ -n ${kept_version[qt6-base]:-} ]] || {
  echo "$qt keeps no source of qt6-base: the Qt inside varnok.exe could not be offered" >&2
  exit 1
}
cat > "$work/$third_party/CONTENTS.txt" <<TEXT
The Debian source packages that went into varnok.exe of Varnok $version,
as they were kept when its Qt for Windows was built:

$(printf '%s\n' "${contents[@]}")

Each unpacks with dpkg-source -x NAME.dsc (dpkg-dev). Qt for Windows is
built again from this folder by the source of Varnok $version
(varnok-$version-src.tar.gz):

  VARNOK_QT_SOURCE=/path/to/this/folder bash scripts/windows/build-qt.sh

and bash scripts/windows/build.sh, with the same VARNOK_QT_SOURCE, links
varnok.exe against it. A changed Qt is a changed qt6-base source package
in this folder: unpack it, change it, give it a version of its own
(dch --local), pack it again with dpkg-source -b and remove the old .dsc.
TEXT
tar --create --file="$out/$third_party.tar" --directory="$work" --format=gnu --sort=name \
  --mtime="@$time" --owner=0 --group=0 --numeric-owner --mode='u=rwX,go=rX' "$third_party"

if [[ "$(git -C "$repo" rev-parse --show-toplevel 2>/dev/null)" != "$repo" ]]; then
  echo "$repo has no git: it is an unpacked source archive, and that archive is its source;" \
    "varnok-$version-src.tar.gz is not made again" >&2
  echo "$out/$third_party.tar"
  exit 0
fi
commit=$(git -C "$repo" rev-parse HEAD)
if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
  echo "warning: the work tree has changes that are not committed; the archive holds commit $commit without them" >&2
fi

# What the Windows build takes from Debian besides Qt, as binary packages of
# this machine: the compiler, its runtime libraries and the C runtime are
# linked in from the ones installed, and so is the font.
packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-base mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 fonts-comfortaa)
# The source package of each, and whether the third-party archive holds
# that very version.
source_line() {
  local source_package=$1 source_version=$2 what=$3
  if [[ ${kept_version[$source_package]:-} == "$source_version" ]]; then
    what="$what; in $third_party.tar"
  fi
  echo "  $source_package $source_version   ($what)"
}
mkdir "$work/meta"
{
  echo "Varnok $version for Windows is built from this tree (commit $commit)"
  echo "and from these Debian source packages, each at this version:"
  echo
  source_line qt6-base "${kept_version[qt6-base]}" "Qt for Windows, built by scripts/windows/build-qt.sh"
  for package in "${packages[@]}"; do
    read -r source_package source_version < <(
      dpkg-query -W -f='${source:Package} ${source:Version}\n' "$package")
    source_line "$source_package" "$source_version" "binary package $package"
  done
  echo
  echo "$third_party.tar, beside this archive in each release, holds the"
  echo "source packages named so above, as Qt's build kept them. The others come"
  echo "from the Debian archive by name and version, for example:"
  echo "apt-get source gcc-mingw-w64=<version>."
} > "$work/meta/WINDOWS-BUILD-SOURCES.txt"
echo "$time" > "$work/meta/SOURCE_DATE_EPOCH"
touch -d "@$time" "$work/meta"/*

git -C "$repo" archive --format=tar.gz --prefix="varnok-$version/" \
  --add-file="$work/meta/SOURCE_DATE_EPOCH" --add-file="$work/meta/WINDOWS-BUILD-SOURCES.txt" \
  -o "$out/varnok-$version-src.tar.gz" HEAD
echo "$out/varnok-$version-src.tar.gz"
echo "$out/$third_party.tar"
