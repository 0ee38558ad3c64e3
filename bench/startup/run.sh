#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Measures varnok's start-up (fork to its window being mapped) and peak memory
# against a bare Qt window with as many widgets, interleaved, under Xvfb.
#
#   bench/startup/run.sh [--build DIR] [--rounds N] [--csv FILE]
#
# DIR is a configured build tree of the project (default: build), best with
# CMAKE_BUILD_TYPE=Release; the programs are built there first. The wall
# times follow the machine's load; on a shared machine run it as root under
# `nice -n -10`, and read the CPU-time line, which load barely moves.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  shift
  build=$1 rounds=$2 csv=$3 log=$4
  # A platform other than xcb would never map a window on the X server.
  unset QT_QPA_PLATFORM
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  read -r total visible < <(XDG_RUNTIME_DIR=$runtime "$build/bench/startup/startup_widget_count" 2>>"$log")
  echo "widgets: $total in all, $visible shown with the window"
  csv_args=()
  [ -n "$csv" ] && csv_args=(--csv "$csv")
  exec "$build/bench/startup/startup_launcher" --rounds "$rounds" --log "$log" "${csv_args[@]}" \
    --aim-ratio 1.10 --aim-mib 5 \
    --run varnok "$build/window/varnok" \
    --run bare "$build/bench/startup/startup_bare" "$total" "$visible"
fi

cd "$(dirname "$0")/../.."
build=build rounds=20 csv=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --csv) csv=$(realpath -m "$2"); shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--rounds N] [--csv FILE]" >&2; exit 2 ;;
  esac
done
build=$(realpath "$build")

command -v xvfb-run > /dev/null || { echo "xvfb-run is missing (Debian: xvfb)" >&2; exit 2; }
if ! cmake --build "$build" -j2 --target varnok startup_launcher startup_bare startup_widget_count > /dev/null; then
  echo "build failed; is bench/startup part of the build in $build (libxcb1-dev installed)?" >&2
  exit 2
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "build: $build ($build_type), rounds: $rounds, load average: $(cut -d' ' -f1-3 /proc/loadavg)"

log=$(mktemp --suffix=.log)
status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --inside "$build" "$rounds" "$csv" "$log" || status=$?
if [ -s "$log" ]; then
  echo "the programs wrote to $log:"
  sort "$log" | uniq -c | sort -rn | head -n 10
else
  rm -f "$log"
fi
exit "$status"
