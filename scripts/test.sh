#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the core again
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzz run.
# With --windows, also the Windows build's tests under Wine
# (scripts/windows/test.sh; its first run builds Qt for Windows, about an hour).
set -euo pipefail
cd "$(dirname "$0")/.."
windows=false
case "${1:-}" in
  --windows) windows=true ;;
  "") ;;
  *) echo "usage: $0 [--windows]" >&2; exit 2 ;;
esac
bash scripts/deps.sh

jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

sanitizers="-fsanitize=address,undefined,float-divide-by-zero,float-cast-overflow"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVARNOK_CORE_ONLY=ON -DVARNOK_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$sanitizers -fno-sanitize-recover=all -fno-omit-frame-pointer" > /dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L core

bash scripts/fuzz.sh brief

if $windows; then
  bash scripts/windows/test.sh
fi
