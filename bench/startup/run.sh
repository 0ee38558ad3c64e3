#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Measures varnok's start-up (fork to its window being mapped) and peak memory
# against a bare Qt window with as many widgets, interleaved, under Xvfb.
#
#   bench/startup/run.sh [--build DIR] [--rounds N] [--csv FILE]
#                        [--screen-reader | --windows WINDOWS_BUILD_DIR]
#
# DIR is a configured build tree of the project (default: build), best with
# CMAKE_BUILD_TYPE=Release; the programs are built there first. The wall
# times follow the machine's load; run it on a quiet machine, and read the
# CPU-time line too, which load moves less.
#
# --screen-reader runs both in a private desktop session with the
# accessibility bus and Orca running, so that Qt loads its accessibility
# bridge in both as it does for a screen reader's user (the aim is 1.10
# there). --windows measures WINDOWS_BUILD_DIR's varnok.exe against a bare
# window built the same way (static Qt), both under Wine in the Debian 13
# root, with the launcher of a Linux build made there (DIR-debian13).
set -euo pipefail

# The launcher's comparison: varnok first, the bare window second.
#   launch AIM_RATIO LOG VARNOK_COMMAND... -- BARE_COMMAND...  (TOTAL VISIBLE added)
launch() {
  local aim=$1 log=$2 total visible
  shift 2
  local varnok=() bare=()
  while [ "$1" != -- ]; do varnok+=("$1"); shift; done
  shift
  bare=("$@")
  read -r total visible < <("${COUNT[@]}" 2>>"$log" | tr -d '\r')
  echo "widgets: $total in all, $visible shown with the window"
  local csv_args=()
  [ -n "$CSV" ] && csv_args=(--csv "$CSV")
  "$BUILD/bench/startup/startup_launcher" --rounds "$ROUNDS" --log "$log" "${csv_args[@]}" \
    --aim-ratio "$aim" --aim-mib 2.5 \
    --run varnok "${varnok[@]}" \
    --run bare "${bare[@]}" "$total" "$visible"
}

# Sourced for launch() alone.
[ "${1:-}" = --functions ] && return 0

if [ "${1:-}" = --inside ]; then
  shift
  log=$1
  # A platform other than xcb would never map a window on the X server.
  unset QT_QPA_PLATFORM
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  case $MODE in
    linux)
      COUNT=(env XDG_RUNTIME_DIR="$runtime" "$BUILD/bench/startup/startup_widget_count")
      launch 1.05 "$log" "$BUILD/window/varnok" -- "$BUILD/bench/startup/startup_bare"
      ;;
    windows)
      wine=$(command -v wine)
      export WINEPREFIX=$runtime/prefix WINEDEBUG=-all
      # One Wine server for every run, as on a desktop where Wine is in use;
      # the prefix is made before the first round.
      mkdir -p "$WINEPREFIX"
      wineserver -p
      wine cmd /c exit > /dev/null 2>&1 || true
      COUNT=("$wine" "$WINDOWS/bench/startup/startup_widget_count.exe")
      status=0
      launch 1.05 "$log" "$wine" "$WINDOWS/window/varnok.exe" -- \
        "$wine" "$WINDOWS/bench/startup/startup_bare.exe" || status=$?
      wineserver -k || true
      exit "$status"
      ;;
  esac
  exit 0
fi

cd "$(dirname "$0")/../.."
BUILD=build ROUNDS=20 CSV='' MODE=linux WINDOWS=''
while [ $# -gt 0 ]; do
  case $1 in
    --build) BUILD=$2; shift 2 ;;
    --rounds) ROUNDS=$2; shift 2 ;;
    --csv) CSV=$(realpath -m "$2"); shift 2 ;;
    --screen-reader) MODE=screen-reader; shift ;;
    --windows) MODE=windows WINDOWS=$(realpath "$2"); shift 2 ;;
    *)
      echo "usage: $0 [--build DIR] [--rounds N] [--csv FILE] [--screen-reader | --windows DIR]" >&2
      exit 2
      ;;
  esac
done
# The Windows programs are built and run in the Debian 13 root, with its Wine;
# so is the launcher, in a Linux build of the root's own (DIR-debian13).
if [ "$MODE" = windows ] && [ -z "${VARNOK_WINDOWS_CACHE:-}" ]; then
  again=(--build "$BUILD-debian13" --rounds "$ROUNDS" --windows "$WINDOWS")
  [ -z "$CSV" ] || again+=(--csv "$CSV")
  exec bash scripts/windows/in-root.sh bash bench/startup/run.sh "${again[@]}"
fi
if [ "$MODE" = windows ] && [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
BUILD=$(realpath "$BUILD")
export BUILD ROUNDS CSV MODE WINDOWS

command -v xvfb-run > /dev/null || { echo "xvfb-run is missing (Debian: xvfb)" >&2; exit 2; }
if ! cmake --build "$BUILD" -j2 --target varnok startup_launcher startup_bare startup_widget_count > /dev/null; then
  echo "build failed; is bench/startup part of the build in $BUILD (libxcb1-dev installed)?" >&2
  exit 2
fi
if [ "$MODE" = windows ]; then
  command -v wine > /dev/null || { echo "wine is missing (Debian: wine)" >&2; exit 2; }
  if ! cmake --build "$WINDOWS" -j2 --target varnok startup_bare startup_widget_count > /dev/null; then
    echo "the Windows build in $WINDOWS failed (scripts/windows/test.sh makes one)" >&2
    exit 2
  fi
  printf 'sizes: varnok.exe %s bytes, startup_bare.exe %s bytes\n' \
    "$(stat -c %s "$WINDOWS/window/varnok.exe")" "$(stat -c %s "$WINDOWS/bench/startup/startup_bare.exe")"
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
echo "build: $BUILD ($build_type), rounds: $ROUNDS, load average: $(cut -d' ' -f1-3 /proc/loadavg)"

log=$(mktemp --suffix=.log)
status=0
if [ "$MODE" = screen-reader ]; then
  STARTUP_LOG=$log bash bench/startup/screenreader.sh "$BUILD/window/varnok" - || status=$?
else
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --inside "$log" || status=$?
fi
if [ -s "$log" ]; then
  echo "the programs wrote to $log:"
  sort "$log" | uniq -c | sort -rn | head -n 10
else
  rm -f "$log"
fi
exit "$status"
