#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Windows packages into a folder of its own and tries them under
# Wine, in a Wine prefix of their own:
# - the ZIP holds varnok.exe with COPYING.txt and the third-party notices,
#   which name Qt, its licence and every bundled library the link took in;
# - the installer carries version information;
# - a silent install (/S) into a chosen folder, and again without naming one,
#   leaves one program in that folder, one complete Apps & features entry in
#   HKCU and one Start-menu shortcut;
# - while the installed program runs, a silent install and a silent uninstall
#   change nothing and fail with exit code 3;
# - a silent install over a newer version changes nothing and fails with 4;
# - once the program is closed, the silent uninstall removes everything.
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

for tool in wine wineserver xvfb-run xdotool unzip python3; do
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

map=$(dirname "$config")/varnok.map
[[ -f $map ]] || fail "no link map of varnok.exe at $map"

zipped=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[[ $zipped == "COPYING.txt THIRD-PARTY-NOTICES.txt varnok.exe " ]] ||
  fail "the ZIP holds '$zipped', not varnok.exe, COPYING.txt and THIRD-PARTY-NOTICES.txt"
unzip -p "$zip" COPYING.txt | grep -q 'GNU GENERAL PUBLIC LICENSE' || fail "COPYING.txt is not the GPL"

# The notices name Qt and its licence, the font and the toolchain's
# libraries, and each of Qt's bundled libraries that the link took in.
notices=$(unzip -p "$zip" THIRD-PARTY-NOTICES.txt | tr -d '\r')
expected=("(qtbase)" "LGPL-3.0" "GNU LESSER GENERAL PUBLIC LICENSE" "Comfortaa" "OFL-1.1"
  "SIL OPEN FONT LICENSE" "mingw-w64" "winpthreads" "libstdc++" "GCC RUNTIME LIBRARY EXCEPTION")
declare -A bundled_names=([ZLIB]=zlib [Pcre2]=PCRE2 [Freetype]="Freetype 2" [Harfbuzz]=HarfBuzz
  [Libpng]=libpng [Libjpeg]=libjpeg [Md4c]=MD4C)
for bundled in $(grep -oE 'libQt6Bundled[A-Za-z0-9]+\.a' "$map" | sort -u | sed 's/^libQt6Bundled//; s/\.a$//'); do
  expected+=("${bundled_names[$bundled]:-$bundled}")
done
for name in "${expected[@]}"; do
  grep -qiF -- "$name" <<<"$notices" || fail "the notices do not name '$name'"
done

# The installer's version information.
# python3-pefile is Debian's, for Debian's python3.
/usr/bin/python3 - "$installer" "$version" <<'PY' || fail "the installer's version information is not as expected"
import sys, pefile
pe = pefile.PE(sys.argv[1])
strings = {}
for info in getattr(pe, "FileInfo", [[]])[0]:
    for table in getattr(info, "StringTable", []):
        strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
want = {"ProductName": "Varnok", "ProductVersion": sys.argv[2], "FileVersion": sys.argv[2],
        "CompanyName": "The Varnok developers"}
wrong = {k: strings.get(k) for k, v in want.items() if strings.get(k) != v}
if "Varnok developers" not in strings.get("LegalCopyright", ""):
    wrong["LegalCopyright"] = strings.get("LegalCopyright")
if wrong:
    sys.exit(f"unexpected: {wrong}")
PY

wineboot --init >/dev/null 2>&1
wineserver --wait
users=$WINEPREFIX/drive_c/users/$(id -un)
default_folder=$users/AppData/Local/Programs/Varnok
menu=$users/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
uninstall_keys='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall_keys\\Varnok"
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnok'
# NSIS takes /D= only unquoted, and Wine quotes an argument with a space.
chosen='C:\Apps\Varnok'
folder=$WINEPREFIX/drive_c/Apps/Varnok
# A key's values, or nothing when there is no such key (reg says so on stdout).
registry() {
  local values
  if values=$(wine reg query "$@" 2>/dev/null); then
    tr -d '\r' <<<"$values"
  fi
}
# Runs a Windows program and prints its exit code.
exit_code() {
  local code=0
  wine "$@" || code=$?
  wineserver --wait
  echo "$code"
}
# What an install consists of: its files with their checksums, its entry, the Start menu.
snapshot() {
  (cd "$folder" 2>/dev/null && find . -type f -exec sha256sum {} + | sort) || true
  registry "$key"
  (cd "$menu" && find . | sort)
}
menu_before=$(cd "$menu" && find . | sort)

[[ $(exit_code "$installer" /S "/D=$chosen") == 0 ]] || fail "the install into a chosen folder failed"
[[ $(exit_code "$installer" /S) == 0 ]] || fail "the install over it failed"
for file in varnok.exe Uninstall.exe COPYING.txt THIRD-PARTY-NOTICES.txt; do
  [[ -f $folder/$file ]] || fail "the install did not put $file into the chosen folder"
done
[[ ! -e $default_folder ]] || fail "the second install went to the default folder too"
entries=$(registry "$uninstall_keys" /s | grep -cE 'DisplayName +REG_SZ +Varnok$' || true)
[[ $entries == 1 ]] || fail "$entries Apps & features entries for Varnok, not one"
entry=$(registry "$key")
declare -A values=(
  [DisplayName]='REG_SZ +Varnok'
  [DisplayVersion]="REG_SZ +$version"
  [Publisher]='REG_SZ +The Varnok developers'
  [DisplayIcon]='REG_SZ +C:\\Apps\\Varnok\\varnok\.exe,0'
  [InstallLocation]='REG_SZ +C:\\Apps\\Varnok'
  [EstimatedSize]='REG_DWORD +0x[0-9a-f]+'
  [UninstallString]='REG_SZ +"C:\\Apps\\Varnok\\Uninstall\.exe"'
  [QuietUninstallString]='REG_SZ +"C:\\Apps\\Varnok\\Uninstall\.exe" /S'
  [NoModify]='REG_DWORD +0x1'
  [NoRepair]='REG_DWORD +0x1'
)
for name in "${!values[@]}"; do
  grep -Eq "^ +$name +${values[$name]}\$" <<<"$entry" || fail "the entry's $name is not as expected: $entry"
done
for name in StartMenu DoNotAddToPath AddToPathAllUsers AddToPathCurrentUser InstallToDesktop; do
  ! grep -q "^ *$name " <<<"$entry" || fail "the entry still carries $name"
done
added=$(comm -13 <(echo "$menu_before") <(cd "$menu" && find . | sort) | tr '\n' ' ')
[[ $added == "./Varnok.lnk " ]] || fail "the Start menu gained '$added', not one Varnok shortcut"
[[ -z $(registry "$machine_key") ]] || fail "a per-user install wrote to HKLM"

# While the installed program runs, neither the installer nor the
# uninstaller changes anything, and both say so in their exit code. The
# uninstaller runs in place (_?=) here, so its own exit code is what we see.
wine "$folder/varnok.exe" &
program=$!
window=
for _ in $(seq 1 60); do
  window=$(xdotool search --name '^Calculate Margin' 2>/dev/null | head -n 1) && [[ -n $window ]] && break
  sleep 0.5
done
[[ -n $window ]] || fail "the installed program showed no window within 30 s"
installed=$(snapshot)
code=0
wine "$installer" /S || code=$?
[[ $code == 3 ]] || fail "a silent install while Varnok runs ended with $code, not 3"
[[ $(snapshot) == "$installed" ]] || fail "a silent install while Varnok runs changed the install"
code=0
wine "$folder/Uninstall.exe" /S "_?=$chosen" || code=$?
[[ $code == 3 ]] || fail "a silent uninstall while Varnok runs ended with $code, not 3"
[[ $(snapshot) == "$installed" ]] || fail "a silent uninstall while Varnok runs changed the install"
wineserver -k
wait "$program" 2>/dev/null || true
wineserver --wait

# A silent install over a newer version leaves it alone.
wine reg add "$key" /v DisplayVersion /d 99.0.0.0 /f >/dev/null 2>&1
newer=$(snapshot)
[[ $(exit_code "$installer" /S) == 4 ]] || fail "a silent install over a newer version did not end with 4"
[[ $(snapshot) == "$newer" ]] || fail "a silent install over a newer version changed the install"
wine reg add "$key" /v DisplayVersion /d "$version" /f >/dev/null 2>&1

# The uninstaller runs on from a copy of itself: wineserver --wait waits for it.
wine "$folder/Uninstall.exe" /S
wineserver --wait
[[ ! -e $folder ]] || fail "the uninstall left ${folder#"$WINEPREFIX/"}: $(ls "$folder" 2>&1)"
[[ ! -e $menu/Varnok.lnk ]] || fail "the uninstall left the Start-menu shortcut"
[[ -z $(registry "$key") ]] || fail "the uninstall left the Apps & features entry"

if [[ $failures -gt 0 ]]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "ZIP, notices, installer, upgrade in place, running program respected, uninstall as expected"
