#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Takes what Windows users see of varnok.exe, under Wine on a private X
# server: the three panels (the margin panel with a calculation filled in),
# the error box and a label's formula menu, with Wine reporting Windows 10
# (Qt draws in its windowsvista style) and Windows 11 (its windows11 style),
# with apps light and dark, at 100, 150 and 200 % (Windows' DPI setting):
#   OUT/<win10|win11>-<light|dark>-<100|150|200>/
#       {margin,minutes,calculator,error-box,formula-menu}.png
# Usage: scripts/windows/screenshots.sh VARNOK_EXE [OUT]
#   VARNOK_EXE and OUT lie in this tree, the one folder the root sees
#   (e.g. build-win-shots/window/varnok.exe); OUT defaults to
#   docs/screenshots/windows.
# It runs in the Debian 13 root, which has Wine, Xvfb, xdotool and
# ImageMagick (scripts/windows/in-root.sh), and starts itself there when it
# is not. The pictures carry no time stamps or other metadata, so a picture
# taken again that shows the same has the same bytes.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)

if [[ -z ${SCREENSHOTS_INSIDE:-} ]]; then
  [[ $# -ge 1 && $# -le 2 ]] || {
    echo "usage: $0 VARNOK_EXE [OUT]" >&2
    exit 2
  }
  exe=$(realpath "$1")
  out=$(realpath -m "${2:-$repo/docs/screenshots/windows}")
  [[ -f $exe ]] || {
    echo "no program $exe" >&2
    exit 1
  }
  # Pictures written elsewhere would stay in the root's memory and be lost.
  for path in "$exe" "$out"; do
    [[ $path == "$repo"/* ]] || {
      echo "$path is not in $repo, the one folder the Debian 13 root sees" >&2
      exit 2
    }
  done
  if [[ -z ${VARNOK_WINDOWS_CACHE:-} ]]; then
    exec bash "$repo/scripts/windows/in-root.sh" bash "$repo/scripts/windows/screenshots.sh" \
      "$exe" "$out"
  fi
  for tool in import convert compare; do
    command -v "$tool" >/dev/null || {
      echo "$tool (ImageMagick) is missing" >&2
      exit 1
    }
  done
  export SCREENSHOTS_INSIDE=1
  set -- "$exe" "$out"
fi

# A private Wine prefix on a private X server without a window manager, as
# the Windows end-to-end tests have it.
# shellcheck source-path=SCRIPTDIR source=../../tests/windows/lib.sh
source "$repo/tests/windows/lib.sh"
wine_setup "$@"
exe=$1
out=$2
work=$(mktemp -d)
finish() {
  wine_cleanup
  rm -rf "$work"
}
trap finish EXIT

versions=(win10 win11)
themes=(light dark)
percents=(100 150 200)
# Without animation effects (the pulse of a default button, the fading of a
# menu): each picture is of a state that lasts, so taken again it is the same.
# They are one bit of the user's preferences mask.
desktop='HKCU\Control Panel\Desktop'
mask=$(wine reg query "$desktop" /v UserPreferencesMask 2>/dev/null | tr -d '\r' |
  awk '$1 == "UserPreferencesMask" { print $3 }')
[[ $mask =~ ^[0-9A-Fa-f]{10,}$ ]] || e2e_fail "no preferences mask in the Wine prefix: '$mask'"
mask=${mask:0:8}$(printf '%02X' $((16#${mask:8:2} & ~0x02)))${mask:10}
wine reg add "$desktop" /v UserPreferencesMask /t REG_BINARY /d "$mask" /f >/dev/null 2>&1 ||
  e2e_fail "cannot switch animation effects off"

# Windows' settings, as the program reads them when it starts.
set_dword() {
  wine reg add "$1" /v "$2" /t REG_DWORD /d "$3" /f >/dev/null 2>&1 || e2e_fail "cannot set $1\\$2"
}
configure() {
  local version=$1 theme=$2 percent=$3 light=1
  [[ $theme == light ]] || light=0
  winecfg -v "$version" >/dev/null 2>&1 || e2e_fail "cannot make Wine report $version"
  set_dword "$desktop" LogPixels $((96 * percent / 100))
  local personalize='HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize'
  set_dword "$personalize" AppsUseLightTheme "$light"
  set_dword "$personalize" SystemUsesLightTheme "$light"
  # Every program reads them anew once the server has put them on disk.
  wineserver --wait
}

# A place in the window given in the layout's pixels, at the scale of the run.
scaled() {
  echo "$(($1 * percent / 100)) $(($2 * percent / 100))"
}
click() {
  local button=${3:-1}
  # shellcheck disable=SC2046 # two numbers
  xdotool mousemove --window "$window" $(scaled "$1" "$2") click "$button"
}
type_text() {
  xdotool type --delay 40 "$1"
}
press() {
  xdotool key --delay 40 "$@"
}

# The rectangle of the given windows together, as import's -crop wants it.
crop() {
  local id left=100000 top=100000 right=0 bottom=0 X Y WIDTH HEIGHT
  for id in "$@"; do
    eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    ((X < left)) && left=$X
    ((Y < top)) && top=$Y
    ((X + WIDTH > right)) && right=$((X + WIDTH))
    ((Y + HEIGHT > bottom)) && bottom=$((Y + HEIGHT))
  done
  echo "$((right - left))x$((bottom - top))+$left+$top"
}

# Takes the screen within the windows given until two shots in a row agree,
# so the picture is not taken halfway through a repaint; with a picture
# given in "unlike", the shot must also differ from it (the panel switched).
# Leaves NAME.png in the run's folder, without metadata.
shoot() {
  local name=$1 unlike=$2 tries=0 geometry
  shift 2
  # The mouse rests on the panel, off every control: no button shows its hover
  # frame, no label its hint. Moved within the window, it leaves a control at
  # once; Wine tells of leaving the window only a while later.
  # shellcheck disable=SC2046 # two numbers
  xdotool mousemove --window "$window" $(scaled 150 305)
  geometry=$(crop "$@")
  import -window root -crop "$geometry" +repage "$work/a.png"
  while :; do
    ((tries++ < 100)) || e2e_fail "the picture of $name did not settle"
    sleep 0.2
    import -window root -crop "$geometry" +repage "$work/b.png"
    if compare -metric AE "$work/a.png" "$work/b.png" null: 2>/dev/null &&
      { [[ -z $unlike ]] || ! compare -metric AE "$work/b.png" "$unlike" null: 2>/dev/null; }; then
      break
    fi
    mv "$work/b.png" "$work/a.png"
  done
  convert "$work/b.png" -strip -define png:exclude-chunk=date,time,tIME -quality 95 "$folder/$name.png"
  echo "$folder/$name.png"
}

# The windows the program shows, top-level and popup alike, and those among
# them that were not shown before (BEFORE, a list of them).
shown_windows() {
  xdotool search --onlyvisible --pid "$WINE_PID" '' 2>/dev/null | sort || true
}
new_windows() {
  comm -13 <(echo "$before") <(shown_windows)
}
menu_shown() {
  [[ -n $(new_windows) ]]
}
menu_closed() {
  [[ -z $(new_windows) ]]
}

take() {
  local version=$1 theme=$2
  percent=$3
  folder=$out/$version-$theme-$percent
  mkdir -p "$folder"
  configure "$version" "$theme" "$percent"

  wine_start "$exe"
  window=$(wine_window '^Calculate Margin')
  # No window manager gives the new window the keyboard.
  xdotool windowfocus --sync "$window"

  # A text that is no number, and the error box when Cost is left.
  type_text 5-
  press Tab
  local box
  box=$(wine_window '^varnok$')
  xdotool windowfocus --sync "$box"
  shoot error-box "" "$box"
  press Return
  e2e_until "the error box to close" wine_no_window '^varnok$'
  xdotool windowfocus --sync "$window"

  # Cost got the focus back with its text selected: a typical calculation.
  type_text 10
  press Tab
  type_text 40
  press Tab

  # The Cost label's formula menu, opened with the right mouse button.
  local menu
  before=$(shown_windows)
  click 52 44 3
  e2e_until "the formula menu" menu_shown
  menu=$(new_windows)
  # shellcheck disable=SC2086 # one or more window ids
  shoot formula-menu "" "$window" $menu
  press Escape
  e2e_until "the formula menu to close" menu_closed

  # A minutes conversion, then a sum on the calculator.
  click 225 282 # the clock button
  click 134 167 # Total Mins
  type_text 1:30
  click 183 166 # Go
  click 263 282 # the calculator button; the calculator takes the keyboard
  type_text 12+3=

  # Each panel as it was left, with the focus on none of its fields (no
  # caret): "<<" leads back to the margin panel, whose buttons lead on.
  click 31 89
  shoot margin "" "$window"
  click 225 282
  shoot minutes "$folder/margin.png" "$window"
  click 263 282
  shoot calculator "$folder/minutes.png" "$window"

  xdotool windowfocus --sync "$window"
  press alt+F4
  e2e_expect_exit "$WINE_PID" 0
}

for version in "${versions[@]}"; do
  for theme in "${themes[@]}"; do
    for percent in "${percents[@]}"; do
      take "$version" "$theme" "$percent"
    done
  done
done
