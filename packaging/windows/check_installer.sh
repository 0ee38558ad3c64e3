#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Windows packages into a folder of its own and tries them under
# Wine, in a Wine prefix of their own: the ZIP holds the bare varnok.exe; a
# silent install (/S) puts the program, its Start-menu entry and its Apps &
# features entry in the user's part of the system; the installed program
# opens its window; the silent uninstall removes all of it.
# Skips itself (exit 77) when Wine, Xvfb or xdotool is missing.
# Usage: check_installer.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail

[[ $# -eq 3 ]] || {
  echo "usage: $0 CPACK CPACK_CONFIG VERSION" >&2
  exit 2
}
cpack=$1
config=$2
version=$3

for tool in wine wineserver xvfb-run xdotool unzip; do
  command -v "$tool" >/dev/null || {
    echo "SKIPPED: $tool is not installed" >&2
    exit 77
  }
done
# The program needs an X display; the rest runs inside the same one.
[[ -n ${DISPLAY:-} ]] || exec xvfb-run -a bash "$0" "$@"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No menu entries on this machine from the test's Start menu.
export WINEDLLOVERRIDES=winemenubuilder.exe=d
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$cpack" -G "NSIS;ZIP" --config "$config" -B "$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the packages" >&2
  exit 1
}
installer=$work/varnok-$version-win64.exe
zip=$work/varnok-$version-win64.zip
[[ -f $installer && -f $zip ]] || {
  ls -l "$work" >&2
  echo "FAIL: expected varnok-$version-win64.exe and .zip" >&2
  exit 1
}

zipped=$(unzip -Z1 "$zip")
[[ $zipped == varnok.exe ]] || fail "the ZIP holds '$zipped', not the bare varnok.exe"

wineboot --init >/dev/null 2>&1
wineserver --wait
users=$WINEPREFIX/drive_c/users/$(id -un)
programs=$users/AppData/Local/Programs/Varnok
menu=$users/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs/Varnok
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnok'
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnok'
# A key's values, or nothing when there is no such key (reg says so on stdout).
registry() {
  local values
  if values=$(wine reg query "$1" 2>/dev/null); then
    tr -d '\r' <<<"$values"
  fi
}

wine "$installer" /S
wineserver --wait
for file in "$programs/varnok.exe" "$programs/Uninstall.exe" "$menu/Varnok.lnk"; do
  [[ -f $file ]] || fail "the install did not make ${file#"$WINEPREFIX/"}"
done
entry=$(registry "$key")
grep -Eq 'DisplayName +REG_SZ +Varnok$' <<<"$entry" || fail "no Apps & features entry: $entry"
grep -Eq "DisplayVersion +REG_SZ +$version\$" <<<"$entry" || fail "the entry's version is not $version"
grep -Eq 'DisplayIcon +REG_SZ +.*\\varnok\.exe$' <<<"$entry" || fail "the entry shows no icon"
[[ -z $(registry "$machine_key") ]] || fail "a per-user install wrote to HKLM"

if [[ -f $programs/varnok.exe ]]; then
  wine "$programs/varnok.exe" &
  program=$!
  window=
  for _ in $(seq 1 60); do
    window=$(xdotool search --name '^Calculate Margin' 2>/dev/null | head -n 1) && [[ -n $window ]] && break
    sleep 0.5
  done
  [[ -n $window ]] || fail "the installed program showed no window within 30 s"
  wineserver -k
  wait "$program" 2>/dev/null || true
fi

wine "$programs/Uninstall.exe" /S
# The uninstaller runs on from a copy of itself and returns at once.
wineserver --wait
for _ in $(seq 1 20); do
  [[ -e $programs || -e $menu ]] || break
  sleep 0.5
done
[[ ! -e $programs ]] || fail "the uninstall left ${programs#"$WINEPREFIX/"}"
[[ ! -e $menu ]] || fail "the uninstall left the Start-menu folder"
[[ -z $(registry "$key") ]] || fail "the uninstall left the Apps & features entry"

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installer, ZIP, install, start and uninstall as expected"
