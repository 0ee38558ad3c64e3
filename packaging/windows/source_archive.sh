#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Writes the corresponding source of a Windows release beside its packages:
# OUT_DIR/varnok-VERSION-src.tar.gz holds the tree of the commit checked out
# (HEAD) under varnok-VERSION/, and WINDOWS-BUILD-SOURCES.txt, which names the
# Debian source packages, with their versions, that went into varnok.exe:
# Qt, the compiler and its runtime libraries, the C runtime, the font.
# The archive's bytes depend only on the commit and those versions.
# Usage: source_archive.sh OUT_DIR VERSION
set -euo pipefail

[[ $# -eq 2 ]] || {
  echo "usage: $0 OUT_DIR VERSION" >&2
  exit 2
}
out=$1
version=$2
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$repo" rev-parse HEAD)
if [[ -n $(git -C "$repo" status --porcelain --untracked-files=no) ]]; then
  echo "warning: the work tree has changes that are not committed; the archive holds commit $commit without them" >&2
fi

# What the Windows build takes from Debian, as binary packages of this machine.
packages=(qt6-base-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-base mingw-w64-x86-64-dev
  binutils-mingw-w64-x86-64 fonts-comfortaa)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
list=$work/WINDOWS-BUILD-SOURCES.txt
{
  echo "Varnok $version for Windows is built from this tree (commit $commit)"
  echo "and from these Debian source packages, each at this version:"
  echo
  for package in "${packages[@]}"; do
    dpkg-query -W -f='  ${source:Package} ${source:Version}   (binary package ${Package})\n' "$package"
  done
  echo
  echo "Each can be fetched from the Debian archive by name and version, for"
  echo "example: apt-get source qt6-base=<version>."
} >"$list"
touch -d "@$(git -C "$repo" log -1 --format=%ct HEAD)" "$list"

mkdir -p "$out"
git -C "$repo" archive --format=tar.gz --prefix="varnok-$version/" --add-file="$list" \
  -o "$(realpath "$out")/varnok-$version-src.tar.gz" HEAD
echo "$out/varnok-$version-src.tar.gz"
