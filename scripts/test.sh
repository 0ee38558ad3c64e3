#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds everything and runs every test: the normal build, the core again
# under AddressSanitizer and UndefinedBehaviorSanitizer, a short fuzz run, the
# REUSE check of the licence data, and then the normal build and its tests
# once more on Debian 13, in a root kept in the cache (scripts/debian13.sh).
# With --windows it then builds the Windows program and runs its tests under
# Wine as well (scripts/windows/test.sh); CI runs it so.
set -euo pipefail
cd "$(dirname "$0")/.."
windows=0
case "${1:-}" in
  "") ;;
  --windows) windows=1 ;;
  *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
esac
bash scripts/deps.sh
# A compiler cache makes a fresh clone's builds quick once a machine has built
# the same sources; its objects are the compiler's own, so results are the same.
bash scripts/install-packages.sh ccache

jobs=$(nproc)
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/varnok/ccache-debian12}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-2G}
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_WERROR=ON "${launcher[@]}" > /dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

sanitizers="-fsanitize=address,undefined,float-divide-by-zero,float-cast-overflow"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVARNOK_CORE_ONLY=ON -DVARNOK_BENCH=OFF "${launcher[@]}" \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer" > /dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L core

bash scripts/fuzz.sh brief

# Every file names its copyright holder and licence (SPDX lines or
# REUSE.toml), checked by a reuse that reads REUSE.toml: Debian 13's where
# this machine's is older.
bash scripts/reuse.sh lint

# On Debian 13 itself the run above was already that one.
if [ "$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)" != trixie ]; then
  bash scripts/debian13.sh
fi

if ((windows)); then bash scripts/windows/test.sh; fi
