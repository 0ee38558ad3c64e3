#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The source archive of a release is made, names the Debian sources of the
# Windows build, and unpacks to a tree that builds varnok.exe with the same
# toolchain and Qt.
# Usage: check_source_archive.sh VERSION TOOLCHAIN_FILE
set -euo pipefail

[[ $# -eq 2 ]] || {
  echo "usage: $0 VERSION TOOLCHAIN_FILE" >&2
  exit 2
}
version=$1
toolchain=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$(dirname "$0")/source_archive.sh" "$work" "$version" >/dev/null
archive=$work/varnok-$version-src.tar.gz
[[ -f $archive ]] || {
  echo "FAIL: no $archive" >&2
  exit 1
}
tar -xzf "$archive" -C "$work"
tree=$work/varnok-$version
for package in qt6-base gcc-mingw-w64 mingw-w64 fonts-comfortaa; do
  grep -q "^  $package " "$tree/WINDOWS-BUILD-SOURCES.txt" || {
    echo "FAIL: WINDOWS-BUILD-SOURCES.txt does not name $package" >&2
    exit 1
  }
done

cmake -S "$tree" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DVARNOK_TESTS=OFF >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  echo "FAIL: the unpacked source does not configure" >&2
  exit 1
}
cmake --build "$work/build" --target varnok >"$work/build.log" 2>&1 || {
  tail -n 50 "$work/build.log" >&2
  echo "FAIL: the unpacked source does not build varnok.exe" >&2
  exit 1
}
[[ -f $work/build/window/varnok.exe ]] || {
  echo "FAIL: the build of the unpacked source made no varnok.exe" >&2
  exit 1
}
echo "varnok-$version-src.tar.gz unpacks to a tree that builds varnok.exe"
