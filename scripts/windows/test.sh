#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Windows program and its tests and runs them under Wine 10: the
# core's tests, calc-jsonl against the Linux one, the platform layer (number
# settings per user locale, the version resource, the instance limit with real
# copies), the window's own tests, the program driven end to end in Xvfb, and
# the installer. The static Qt for Windows is built first when it is not in
# the cache yet (scripts/windows/build-qt.sh).
#   scripts/windows/test.sh [BUILD_DIR]        (BUILD_DIR defaults to build-win-test)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-win-test}

# Windows is built and tested in the Debian 13 root, which holds the toolchain
# and Wine (scripts/windows/in-root.sh).
if [ -z "${VARNOK_WINDOWS_CACHE:-}" ]; then
  exec bash scripts/windows/in-root.sh bash scripts/windows/test.sh "$@"
fi

# The program is built with the commit's time, as the packages are: the
# source archive's test holds the build of the unpacked archive to its bytes.
SOURCE_DATE_EPOCH=$(bash scripts/windows/source_date.sh "$build")
export SOURCE_DATE_EPOCH

qt=$(bash scripts/windows/build-qt.sh | tail -n 1)
[ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] || { echo "No Qt for Windows in '$qt'" >&2; exit 1; }

# A build folder configured against another Qt (an older recipe's cache)
# starts anew: CMake would keep looking for Qt where that one was.
if ! grep -qsx "Qt6_DIR:PATH=$qt/lib/cmake/Qt6" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j"$(nproc)"
# Under Wine a test that hangs (a window that never shows) must not hold CI up.
# A failed test runs once more: on a busy machine Wine now and then fails to
# start a process, or the installer test's installer, at a different step
# each time; a fault of ours fails both runs.
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 300 --repeat until-pass:2
