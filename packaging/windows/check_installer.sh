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
#   HKCU and one Start-menu shortcut to it;
# - an install that fails (a file in use, a folder in the way, a folder it
#   cannot make) ends with 2 and leaves the earlier install as it was, and a
#   folder outside the user's profile is refused with 6 before anything is
#   written; a cancelled install ends with 1;
# - while the installed program runs, a silent install and a silent uninstall
#   change nothing and fail with exit code 3;
# - a silent install over a newer version changes nothing and fails with 4;
# - an install that an older installer put outside the profile moves to the
#   default folder;
# - once the program is closed, the silent uninstall removes everything.
# Wine runs every program as the same user, so the refusal of a system
# account (exit code 5) cannot be tried here.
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

for tool in wine wineserver xvfb-run xdotool unzip python3 makensis; do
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
user=$(id -un)
users=$WINEPREFIX/drive_c/users/$user
profile="C:\\users\\$user"
default_folder=$users/AppData/Local/Programs/Varnok
menu=$users/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
uninstall_keys='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall_keys\\Varnok"
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnok'
# NSIS takes /D= only unquoted, and Wine quotes an argument with a space.
chosen="$profile\\Apps\\Varnok"
folder=$users/Apps/Varnok
# A Windows path as an extended regular expression.
pattern() {
  sed 's/[\\.]/\\&/g' <<<"$1"
}
chosen_pattern=$(pattern "$chosen")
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
# What an install consists of: its folder with its files' checksums, its
# entry, the Start menu with its shortcut's checksum.
snapshot() {
  (cd "$folder" 2>/dev/null && find . -type d | sort && find . -type f -exec sha256sum {} + | sort) || true
  registry "$key"
  (cd "$menu" && find . | sort && find . -type f -exec sha256sum {} + | sort)
}
# Whether the install is still the snapshot $1. A Wine started while the
# machine is busy now and then answers a registry query with nothing, so a
# difference counts once it is still there a few seconds later (the program
# may still be running, so Wine's server is not waited for); what an installer
# really changed stays changed. Prints the difference.
unchanged() {
  local now
  now=$(snapshot)
  [[ $now == "$1" ]] && return 0
  sleep 3
  now=$(snapshot)
  [[ $now == "$1" ]] && return 0
  diff <(echo "$1") <(echo "$now") >&2 || true
  return 1
}
# Whether the Start-menu shortcut leads to the Windows path $1.
shortcut_leads_to() {
  python3 - "$menu/Varnok.lnk" "$1" <<'PY'
import sys
link = open(sys.argv[1], "rb").read().lower()
target = sys.argv[2].lower()
sys.exit(0 if target.encode() in link or target.encode("utf-16-le") in link else 1)
PY
}
# The first shown window whose name matches $1 other than the window $2,
# within 30 s.
window_named() {
  local window
  for _ in $(seq 1 60); do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | grep -vx "${2:-}" | head -n 1) && [[ -n $window ]] && break
    sleep 0.5
  done
  echo "$window"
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
  [DisplayIcon]="REG_SZ +$chosen_pattern\\\\varnok\\.exe,0"
  [InstallLocation]="REG_SZ +$chosen_pattern"
  [EstimatedSize]='REG_DWORD +0x[0-9a-f]+'
  [UninstallString]="REG_SZ +\"$chosen_pattern\\\\Uninstall\\.exe\""
  [QuietUninstallString]="REG_SZ +\"$chosen_pattern\\\\Uninstall\\.exe\" /S"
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
shortcut_leads_to "$chosen\\varnok.exe" || fail "the shortcut does not lead to the chosen folder's varnok.exe"
[[ -z $(registry "$machine_key") ]] || fail "a per-user install wrote to HKLM"

# Installs that fail leave the earlier install as it was. Its files differ
# from this version's, so a new file left in place of an earlier one shows.
for file in varnok.exe COPYING.txt THIRD-PARTY-NOTICES.txt; do
  printf earlier >>"$folder/$file"
done
cp "$menu/Varnok.lnk" "$work/Varnok.lnk"
# Holds a file open so that it cannot be moved or deleted, as a virus
# scanner may, and says so with a file beside itself.
cat >"$work/hold.nsi" <<'NSI'
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
OutFile hold.exe
!include FileFunc.nsh
Section
  ${GetParameters} $1
  FileOpen $0 $1 r
  FileOpen $2 "$EXEDIR\held" w
  FileClose $2
  Sleep 120000
SectionEnd
NSI
makensis -V1 "$work/hold.nsi" >/dev/null || fail "the helper that holds a file open could not be built"
holder=
arrange() {
  case $1 in
    held)
      wine "$work/hold.exe" "$chosen\\varnok.exe" &
      holder=$!
      for _ in $(seq 1 60); do
        [[ -e $work/held ]] && break
        sleep 0.5
      done
      ;;
    unheld)
      kill "$holder" 2>/dev/null || true
      wait "$holder" 2>/dev/null || true
      rm -f "$work/held"
      ;;
    shortcut-folder) rm "$menu/Varnok.lnk" && mkdir "$menu/Varnok.lnk" ;;
    shortcut-file) rmdir "$menu/Varnok.lnk" && cp "$work/Varnok.lnk" "$menu/" ;;
    varnok.exe-folder) mkdir -p "$users/Other/Varnok/varnok.exe" ;;
    no-varnok.exe-folder) rm -r "$users/Other" ;;
    blocker) touch "$users/Blocker" ;;
    no-blocker) rm "$users/Blocker" ;;
    -) ;;
  esac
}
# Why the run fails|set up|the installer's arguments|exit code|set back|the
# folder it was told|what that holds afterwards (- for nothing at all).
failing=(
  "varnok.exe held open by another program|held|/S|2|unheld|-|"
  "a folder in the place of the Start-menu shortcut|shortcut-folder|/S|2|shortcut-file|-|"
  "a move to a folder with a folder in the place of varnok.exe|varnok.exe-folder|/S /D=$profile\\Other\\Varnok|2|no-varnok.exe-folder|$users/Other/Varnok|varnok.exe"
  "a move to a folder that cannot be made, a file being in its way|blocker|/S /D=$profile\\Blocker\\Varnok|2|no-blocker|-|"
  "a folder outside the profile|-|/S /D=C:\\Apps\\Varnok|6|-|$WINEPREFIX/drive_c/Apps|-"
  "a folder beside the profile whose name begins with the profile's|-|/S /D=${profile}2\\Varnok|6|-|${users}2|-"
  "a folder that leaves the profile by ..|-|/S /D=$profile\\..\\Public\\Varnok|6|-|$WINEPREFIX/drive_c/users/Public/Varnok|-"
)
for row in "${failing[@]}"; do
  IFS='|' read -r why setup arguments expected setback target holds <<<"$row"
  arrange "$setup"
  earlier=$(snapshot)
  read -ra arguments <<<"$arguments"
  # No wineserver --wait: the program holding a file open is still running.
  code=0
  wine "$installer" "${arguments[@]}" || code=$?
  [[ $code == "$expected" ]] || fail "$why: the install ended with $code, not $expected"
  unchanged "$earlier" || fail "$why: the earlier install changed"
  if [[ $target != - && $holds == - ]]; then
    [[ ! -e $target ]] || fail "$why: the install made ${target#"$WINEPREFIX/"}"
  elif [[ $target != - ]]; then
    [[ $(ls -A "$target") == "$holds" ]] || fail "$why: ${target#"$WINEPREFIX/"} holds $(ls -A "$target" | tr '\n' ' ')"
  fi
  arrange "$setback"
done

# A cancelled install: Escape on the first page, then Yes to quitting.
earlier=$(snapshot)
wine "$installer" &
setup=$!
page=$(window_named '^Varnok Setup$')
question=
if [[ -n $page ]] && xdotool windowfocus --sync "$page" key Escape; then
  question=$(window_named '^Varnok Setup$' "$page")
fi
if [[ -z $question ]] || ! xdotool windowfocus --sync "$question" key Return; then
  kill "$setup"
fi
code=0
wait "$setup" || code=$?
[[ $code == 1 ]] || fail "a cancelled install ended with $code, not 1"
unchanged "$earlier" || fail "a cancelled install changed the install"

# While the installed program runs, neither the installer nor the
# uninstaller changes anything, and both say so in their exit code. The
# uninstaller runs in place (_?=) here, so its own exit code is what we see.
wine "$folder/varnok.exe" &
program=$!
[[ -n $(window_named '^Calculate Margin') ]] || fail "the installed program showed no window within 30 s"
installed=$(snapshot)
code=0
wine "$installer" /S || code=$?
[[ $code == 3 ]] || fail "a silent install while Varnok runs ended with $code, not 3"
unchanged "$installed" || fail "a silent install while Varnok runs changed the install"
code=0
wine "$folder/Uninstall.exe" /S "_?=$chosen" || code=$?
[[ $code == 3 ]] || fail "a silent uninstall while Varnok runs ended with $code, not 3"
unchanged "$installed" || fail "a silent uninstall while Varnok runs changed the install"
wineserver -k
wait "$program" 2>/dev/null || true
wineserver --wait

# A silent install over a newer version leaves it alone.
wine reg add "$key" /v DisplayVersion /d 99.0.0.0 /f >/dev/null 2>&1
newer=$(snapshot)
[[ $(exit_code "$installer" /S) == 4 ]] || fail "a silent install over a newer version did not end with 4"
unchanged "$newer" || fail "a silent install over a newer version changed the install"
wine reg add "$key" /v DisplayVersion /d "$version" /f >/dev/null 2>&1

# An install that an older installer put outside the profile moves to the
# default folder, whole, with the next install.
mkdir -p "$WINEPREFIX/drive_c/Apps"
mv "$folder" "$WINEPREFIX/drive_c/Apps/Varnok"
wine reg add "$key" /v InstallLocation /d 'C:\Apps\Varnok' /f >/dev/null 2>&1
[[ $(exit_code "$installer" /S) == 0 ]] || fail "the install over one outside the profile failed"
[[ ! -e $WINEPREFIX/drive_c/Apps/Varnok ]] || fail "the move left C:\\Apps\\Varnok: $(ls -A "$WINEPREFIX/drive_c/Apps/Varnok")"
folder=$default_folder
[[ $(cd "$folder" 2>/dev/null && ls -A | tr '\n' ' ') == "COPYING.txt THIRD-PARTY-NOTICES.txt Uninstall.exe varnok.exe " ]] ||
  fail "the default folder holds '$(ls -A "$folder" | tr '\n' ' ')' after the move"
# The copy the installer was packed from: each package strips its own, and
# strip stamps the time into it.
packed=("$work"/_CPack_Packages/*/NSIS/varnok-"$version"-win64/varnok.exe)
cmp -s "${packed[0]}" "$folder/varnok.exe" || fail "the moved varnok.exe is not this version's"
registry "$key" | grep -Eiq "^ +InstallLocation +REG_SZ +$(pattern "$profile\\AppData\\Local\\Programs\\Varnok")\$" ||
  fail "the entry does not name the default folder after the move: $(registry "$key")"
shortcut_leads_to "$profile\\AppData\\Local\\Programs\\Varnok\\varnok.exe" || fail "the shortcut does not lead to the moved varnok.exe"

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
echo "ZIP, notices, installer, upgrade in place, failed installs, refused folders, running program respected, move, uninstall as expected"
