#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Takes one screenshot of each panel of the real program on a private X
# server: docs/screenshots/{margin,minutes,calculator}.png.
# Usage: scripts/screenshots.sh [VARNOK]  (default: builds and uses build/window/varnok)
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z ${SCREENSHOTS_INSIDE:-} ]]; then
  for tool in xvfb-run xauth xdotool import compare; do
    command -v "$tool" >/dev/null || {
      echo "$tool is missing: apt-get install xvfb xauth xdotool imagemagick" >&2
      exit 1
    }
  done
  if [[ $# -ge 1 ]]; then
    varnok=$(realpath "$1")
  else
    bash scripts/deps.sh
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build build -j"$(nproc)" --target varnok
    varnok=$PWD/build/window/varnok
  fi
  # A private runtime folder: the copies started here must not count against,
  # or be refused by, copies the user is running.
  runtime=$(mktemp -d)
  chmod 700 "$runtime"
  status=0
  SCREENSHOTS_INSIDE=1 XDG_RUNTIME_DIR=$runtime \
    xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash "$0" "$varnok" || status=$?
  rm -rf "$runtime"
  exit "$status"
fi

varnok=$1
out=docs/screenshots
work=$(mktemp -d)
pid=
cleanup() {
  [[ -z $pid ]] || kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"
# The default number settings ("." and "$"), and fonts at their natural size.
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE

until xdotool getdisplaygeometry >/dev/null 2>&1; do sleep 0.1; done

window=
start() {
  "$varnok" &
  pid=$!
  local tries=0
  window=
  while [[ -z $window ]]; do
    ((tries++ < 200)) || {
      echo "the window did not appear" >&2
      exit 1
    }
    sleep 0.1
    window=$(xdotool search --onlyvisible --pid "$pid" --name '^Calculate Margin' 2>/dev/null |
      head -n1 || true)
  done
}

stop() {
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
}

# The window's rectangle on the screen, as import's -crop wants it.
crop() {
  local geometry
  geometry=$(xdotool getwindowgeometry --shell "$window")
  value() { sed -n "s/^$1=//p" <<<"$geometry"; }
  echo "$(value WIDTH)x$(value HEIGHT)+$(value X)+$(value Y)"
}

# Shoots until two shots in a row are the same, so the picture is not taken
# halfway through a repaint; with a previous shot given, it must differ from it.
shoot() {
  local name=$1 previous=${2:-} tries=0 differ
  # Off the window, so no button shows its hover glow.
  xdotool mousemove 1023 767
  import -window root -crop "$(crop)" +repage "$work/a.png"
  while :; do
    ((tries++ < 100)) || {
      echo "the $name panel did not settle" >&2
      exit 1
    }
    sleep 0.2
    import -window root -crop "$(crop)" +repage "$work/b.png"
    if compare -metric AE "$work/a.png" "$work/b.png" null: 2>/dev/null; then
      differ=0
      [[ -z $previous ]] || compare -metric AE "$work/b.png" "$previous" null: 2>/dev/null || differ=1
      [[ -z $previous || $differ -eq 1 ]] && break
    fi
    mv "$work/b.png" "$work/a.png"
  done
  mv "$work/b.png" "$out/$name.png"
  echo "$out/$name.png"
}

# The picture buttons of the margin panel, 28 pixels square, clicked at their centres.
click() {
  xdotool mousemove --window "$window" "$1" "$2" click 1
}

start
shoot margin
click $((211 + 14)) $((268 + 14))
shoot minutes "$out/margin.png"
stop

# A fresh copy for the calculator, so the switch starts from the margin panel.
start
click $((249 + 14)) $((268 + 14))
shoot calculator "$out/margin.png"
stop
