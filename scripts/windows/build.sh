#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Windows program here, on Debian, and packs it for Windows users:
#   scripts/windows/build.sh [--dev] [BUILD_DIR]   (BUILD_DIR defaults to build-win)
# gives BUILD_DIR/window/varnok.exe, BUILD_DIR/tools/calc-jsonl.exe, the
# per-user installer BUILD_DIR/varnok-<version>-win64.exe,
# BUILD_DIR/varnok-<version>-win64.zip, which holds the stripped varnok.exe
# with COPYING.txt and THIRD-PARTY-NOTICES.txt, and the release's source,
# BUILD_DIR/varnok-<version>-src.tar.gz, with the Debian source packages of
# the Qt inside, BUILD_DIR/varnok-<version>-third-party-src.tar. All of them
# are the same bytes whenever the same commit is built: times inside are the
# commit's (SOURCE_DATE_EPOCH is always the commit's time; one exported that
# differs is named and not used).
# A release is the commit as it is: a tree with changes that are not
# committed, or with files git does not know that are not ignored, is
# refused, since the program would be built from the tree and its source
# archive from the commit. --dev builds such a tree all the same, with a
# warning, for trying out: the program, the installer and the ZIP, and no
# source archive.
# In an unpacked source archive, which has no git, the commit's time comes
# from the archive, and its source archive is the one it was unpacked from.
# The static Qt for Windows is built first if it is not in the cache yet
# (scripts/windows/build-qt.sh, ~40 minutes on 2 cores); after that a build
# takes a few minutes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
release=1
if [ "${1:-}" = --dev ]; then
  release=0
  shift
fi
if [ $# -gt 1 ] || [[ ${1:-} == -* ]]; then
  echo "usage: $0 [--dev] [BUILD_DIR]" >&2
  exit 2
fi
build=${1:-build-win}

# Says what in the tree is not the commit's, and stops a release there.
check_tree() {
  local changes
  changes=$(bash scripts/windows/tree_changes.sh "$build")
  [ -n "$changes" ] || return 0
  if ((release)); then
    echo "The tree differs from commit $(git rev-parse --short HEAD), and a release is built" \
      "from the commit as it is:" >&2
    echo "$changes" >&2
    echo "Commit them, or stash or remove them; or build for trying out with --dev," \
      "which makes no source archive." >&2
    exit 1
  fi
  echo "warning: a development build of a tree that differs from commit" \
    "$(git rev-parse --short HEAD); its packages are not a release:" >&2
  echo "$changes" >&2
}
check_tree

# Windows is built in the Debian 13 root, which holds the toolchain: Debian
# 13's mingw-w64 and host Qt, the build machine's Qt Svg for the picture
# renderer, the JSON library of calc-jsonl (header-only, so the host's serves
# both builds), the font the program carries, and NSIS for the installer
# (scripts/windows/in-root.sh). The tree was checked above, on this machine.
if [ -z "${VARNOK_WINDOWS_CACHE:-}" ]; then
  again=("$build")
  ((release)) || again=(--dev "$build")
  exec bash scripts/windows/in-root.sh bash scripts/windows/build.sh "${again[@]}"
fi

SOURCE_DATE_EPOCH=$(bash scripts/windows/source_date.sh "$build")
export SOURCE_DATE_EPOCH

qt=$(bash scripts/windows/build-qt.sh | tail -n 1)
[ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] || { echo "No Qt for Windows in '$qt'" >&2; exit 1; }

# The packages need no tests; the Windows tests make their own build.
# A build folder configured against another Qt (an older recipe's cache)
# starts anew: CMake would keep looking for Qt where that one was.
if ! grep -qsx "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVARNOK_TESTS=OFF > /dev/null
cmake --build "$build" --target varnok varnok_notices calc-jsonl
(cd "$build" && cpack -G "NSIS;ZIP" > /dev/null)

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
sources=()
if ((release)); then
  # Qt's build gave time enough to change a file: the tree is looked at again.
  check_tree
  archives=$(bash packaging/windows/source_archive.sh "$build" "$version" "$qt")
  mapfile -t sources <<< "$archives"
else
  # No source archive of an earlier build stays beside packages it is not the source of.
  rm -f "$build/varnok-$version-src.tar.gz" "$build/varnok-$version-third-party-src.tar"
fi
for file in "$build/window/varnok.exe" "$build/tools/calc-jsonl.exe" \
  "$build/varnok-$version-win64.exe" "$build/varnok-$version-win64.zip" "${sources[@]}"; do
  [ -f "$file" ] || { echo "$file was not made" >&2; exit 1; }
  printf '%-50s %6d KiB\n' "$file" $(( $(stat -c %s "$file") / 1024 ))
done
