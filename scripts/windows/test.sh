#!/usr/bin/env bash
# Builds the Windows program with its tests here and runs them under Wine:
# the core's tests, the Windows calc-jsonl against the native one, the window
# and platform tests, and the installer (install, start, uninstall).
#   scripts/windows/test.sh [BUILD_DIR]        (BUILD_DIR defaults to build-win-test)
# The static Qt for Windows is built first if it is not in the cache yet
# (scripts/windows/build-qt.sh, about an hour on 2 busy cores).
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
cd "$repo"
build=${1:-build-win-test}

# Besides what build-qt.sh installs: the host's tools and libraries of both
# builds, googletest's sources, NSIS, and Wine with a headless X server.
packages=(g++ qt6-svg-dev nlohmann-json3-dev googletest python3 nsis
  wine xvfb xauth xdotool unzip)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
fi

qt=$(bash scripts/windows/build-qt.sh | tail -n 1)
[ -f "$qt/lib/cmake/Qt6/qt.toolchain.cmake" ] || { echo "No Qt for Windows in '$qt'" >&2; exit 1; }

jobs=$(nproc)
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
