#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Windows packages into a folder of its own and tries them under
# Wine, in a Wine prefix of their own:
# - the ZIP holds varnok.exe with COPYING.txt and the third-party notices,
#   which name Qt, its licence and every bundled library the link took in;
# - the installer carries version information;
# - a silent install (/S) into a chosen folder, and again without naming one,
#   leaves one program in that folder with our record of its files, one
#   complete Apps & features entry in HKCU and one Start-menu shortcut to it;
# - an install that fails (a file in use, a folder in the way, a folder it
#   cannot make) ends with 2 and leaves the earlier install as it was; a
#   folder outside the user's profile, also by a link, is refused with 6, one
#   that is not Varnok's own with 7, and a command line that NSIS would read
#   otherwise than meant with 2, before anything is written; a cancelled
#   install ends with 1;
# - while the installed program runs, here or in another session, a silent
#   install and a silent uninstall change nothing and fail with exit code 3;
# - a silent install over a newer version changes nothing and fails with 4;
# - a silent install told a folder with a space moves the install there; an
#   install the entry names by its short name is the same folder by its long
#   one; an install that an older installer put outside the profile moves to
#   the default folder;
# - once the program is closed, the silent uninstall removes what the install
#   recorded, and leaves the folder when it holds a file of the user's.
# Wine runs every program as the same user in one session, so the refusal of
# a system account (exit code 5) cannot be tried here, and another session
# is stood for by its running mark. What a killed install leaves is tried by
# check_installer_recovery.sh.
# Skips itself (exit 77) when Wine, Xvfb, xdotool or NSIS is missing.
# Usage: check_installer.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail

source "$(dirname "$0")/installer_test_lib.sh"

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

# What an install consists of: its folder with its files' checksums, its
# entry, the Start menu with its shortcut's checksum.
snapshot() {
  (cd "$folder" 2>/dev/null && find . -type d | sort && find . -type f -exec sha256sum {} + | sort) || true
  registry "$key"
  (cd "$menu" && find . | sort && find . -type f -exec sha256sum {} + | sort)
}
menu_before=$(cd "$menu" && find . | sort)

[[ $(exit_code "$installer" /S "/D=$chosen") == 0 ]] || fail "the install into a chosen folder failed"
[[ $(exit_code "$installer" /S) == 0 ]] || fail "the install over it failed"
[[ $(names_in "$folder") == "$installed_files" ]] || fail "the chosen folder holds '$(names_in "$folder")'"
# The record names every file the install put there but itself.
recorded=$( (tail -n +2 "$folder/varnok-files.txt" 2>/dev/null || true) | tr -d '\r' | sort | tr '\n' ' ')
[[ $recorded == "COPYING.txt THIRD-PARTY-NOTICES.txt Uninstall.exe varnok.exe " ]] ||
  fail "the install's record names '$recorded'"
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
other="another program's own"
arrange() {
  case $1 in
    held) start_helper hold "$chosen\\varnok.exe" ;;
    unheld) stop_helper ;;
    shortcut-folder) rm "$menu/Varnok.lnk" && mkdir "$menu/Varnok.lnk" ;;
    shortcut-file) rmdir "$menu/Varnok.lnk" && cp "$work/Varnok.lnk" "$menu/" ;;
    copying-folder) mv "$folder/COPYING.txt" "$work/" && mkdir "$folder/COPYING.txt" ;;
    copying-file) rmdir "$folder/COPYING.txt" && mv "$work/COPYING.txt" "$folder/" ;;
    other-program)
      mkdir -p "$users/Other/Tool"
      for file in Uninstall.exe COPYING.txt; do echo "$other" >"$users/Other/Tool/$file"; done
      ;;
    no-other-program)
      for file in Uninstall.exe COPYING.txt; do
        [[ $(cat "$users/Other/Tool/$file") == "$other" ]] || fail "the other program's $file changed"
      done
      rm -r "$users/Other"
      ;;
    varnok.exe-folder) mkdir -p "$users/Other/Varnok/varnok.exe" ;;
    no-varnok.exe-folder) rm -r "$users/Other" ;;
    blocker) touch "$users/Blocker" ;;
    no-blocker) rm "$users/Blocker" ;;
    link-out) mkdir -p "$WINEPREFIX/drive_c/Tools" && ln -s "$WINEPREFIX/drive_c/Tools" "$users/Tools" ;;
    no-link-out) rm "$users/Tools" && rm -r "$WINEPREFIX/drive_c/Tools" ;;
    -) ;;
  esac
}
# Why the run fails|set up|the installer's command line after its name|exit
# code|set back|a folder|what that holds afterwards (nothing: the folder is
# not there; =: what it held before).
failing=(
  "varnok.exe held open by another program|held|/S|2|unheld|$folder|="
  "a folder in the place of the Start-menu shortcut|shortcut-folder|/S|2|shortcut-file|$folder|="
  "a folder in the place of an installed file|copying-folder|/S|2|copying-file|$folder|="
  "a move to a folder that cannot be made, a file being in its way|blocker|/S /D=$profile\\Blocker\\Varnok|2|no-blocker|$users/Blocker|="
  "a folder outside the profile|-|/S /D=C:\\Apps\\Varnok|6|-|$WINEPREFIX/drive_c/Apps|"
  "a folder beside the profile whose name begins with the profile's|-|/S /D=${profile}2\\Varnok|6|-|${users}2|"
  "a folder that leaves the profile by ..|-|/S /D=$profile\\..\\Public\\Varnok|6|-|$WINEPREFIX/drive_c/users/Public/Varnok|"
  "a folder of the profile's that is a link to one outside it|link-out|/S /D=$profile\\Tools\\Varnok|6|no-link-out|$WINEPREFIX/drive_c/Tools|="
  "another program's folder|other-program|/S /D=$profile\\Other\\Tool|7|no-other-program|$users/Other/Tool|="
  "a folder with a folder named varnok.exe|varnok.exe-folder|/S /D=$profile\\Other\\Varnok|7|no-varnok.exe-folder|$users/Other/Varnok|="
  "the profile itself|-|/S /D=$profile|7|-|$users|="
  "the local application data folder itself|-|/S /D=$profile\\AppData\\Local|7|-|$users/AppData/Local|="
  "its Programs folder itself|-|/S /D=$profile\\AppData\\Local\\Programs|7|-|$users/AppData/Local/Programs|="
  "a quoted /D=|-|/S \"/D=$profile\\Apps\\Quoted\"|2|-|$users/Apps|="
  "/d= in lower case|-|/S /d=$profile\\Apps\\Lower|2|-|$users/Apps|="
  "/D without =|-|/S /D $profile\\Apps\\Spaced|2|-|$users/Apps|="
  "/D= with nothing after it|-|/S /D=|2|-|$users/Apps|="
  "an argument NSIS does not know|-|/S /DIR=$profile\\Apps\\Other|2|-|$users/Apps|="
)
for row in "${failing[@]}"; do
  IFS='|' read -r why setup line expected setback target holds <<<"$row"
  arrange "$setup"
  earlier=$(snapshot)
  before=$(names_in "$target")
  # Not waited for by Wine's server: a helper holding a file open still runs.
  code=0
  VARNOK_COMMAND="\"$(winepath -w "$installer")\" $line" wine "$work/run.exe" || code=$?
  [[ $code == "$expected" ]] || fail "$why: the install ended with $code, not $expected"
  unchanged "$earlier" || fail "$why: the earlier install changed"
  if [[ $holds == = ]]; then
    [[ $(names_in "$target") == "$before" ]] || fail "$why: ${target#"$WINEPREFIX/"} holds $(names_in "$target"), not $before"
  else
    [[ ! -e $target ]] || fail "$why: the install made ${target#"$WINEPREFIX/"}"
  fi
  [[ -z $(registry "$journal_key" /s) ]] || fail "$why: the installer's journal stayed"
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

# While Varnok runs for this user, here or in another session (where it
# holds its running mark in Global\ only), neither the installer nor the
# uninstaller changes anything, and both say so in their exit code. The
# uninstaller runs in place (_?=) here, so its own exit code is what we see.
for running in program mark; do
  if [[ $running == program ]]; then
    wine "$folder/varnok.exe" &
    helper_pid=$!
    [[ -n $(window_named '^Calculate Margin') ]] || fail "the installed program showed no window within 30 s"
  else
    start_helper mark
  fi
  installed=$(snapshot)
  code=0
  wine "$installer" /S || code=$?
  [[ $code == 3 ]] || fail "a silent install while Varnok runs ($running) ended with $code, not 3"
  unchanged "$installed" || fail "a silent install while Varnok runs ($running) changed the install"
  code=0
  wine "$folder/Uninstall.exe" /S "_?=$chosen" || code=$?
  [[ $code == 3 ]] || fail "a silent uninstall while Varnok runs ($running) ended with $code, not 3"
  unchanged "$installed" || fail "a silent uninstall while Varnok runs ($running) changed the install"
  stop_helper
  wineserver -k
  wineserver --wait
done

# A silent install over a newer version leaves it alone.
wine reg add "$key" /v DisplayVersion /d 99.0.0.0 /f >/dev/null 2>&1
newer=$(snapshot)
[[ $(exit_code "$installer" /S) == 4 ]] || fail "a silent install over a newer version did not end with 4"
unchanged "$newer" || fail "a silent install over a newer version changed the install"
wine reg add "$key" /v DisplayVersion /d "$version" /f >/dev/null 2>&1

# A silent install told another folder, spaces and all, moves the install
# there; the earlier folder goes.
spaced="$profile\\My Apps\\Varnok"
[[ $(exit_code_of_line "$installer" "/S /D=$spaced") == 0 ]] || fail "the install into a folder with a space failed"
[[ ! -e $folder ]] || fail "the move left ${folder#"$WINEPREFIX/"}: $(names_in "$folder")"
folder="$users/My Apps/Varnok"
complete_install "$folder" "$spaced" "the move to a folder with a space"

# An earlier install that the entry names by its short name, without our
# record (as an older installer left it), is the same folder as its long
# name: the install stays in it, whole.
short=$(short_name "$spaced")
if [[ $short == "$spaced" || -z $short ]]; then
  fail "Wine gave no short name for $spaced"
else
  wine reg add "$key" /v InstallLocation /d "$short" /f >/dev/null 2>&1
  rm "$folder/varnok-files.txt"
  [[ $(exit_code_of_line "$installer" "/S /D=$spaced") == 0 ]] ||
    fail "the install into the entry's folder, named by its long name ($short), failed"
  complete_install "$folder" "$spaced" "the install into the entry's folder by its long name"
fi

# An install that an older installer put outside the profile moves to the
# default folder, whole, with the next install.
mkdir -p "$WINEPREFIX/drive_c/Apps"
mv "$folder" "$WINEPREFIX/drive_c/Apps/Varnok"
wine reg add "$key" /v InstallLocation /d 'C:\Apps\Varnok' /f >/dev/null 2>&1
[[ $(exit_code "$installer" /S) == 0 ]] || fail "the install over one outside the profile failed"
[[ ! -e $WINEPREFIX/drive_c/Apps/Varnok ]] || fail "the move left C:\\Apps\\Varnok: $(names_in "$WINEPREFIX/drive_c/Apps/Varnok")"
folder=$default_folder
complete_install "$folder" "$profile\\AppData\\Local\\Programs\\Varnok" "the move from outside the profile"

# The uninstaller removes what the install recorded, and the folder only when
# nothing else is in it. It runs on from a copy of itself: wineserver --wait
# waits for it.
echo "the user's own" >"$folder/notes.txt"
wine "$folder/Uninstall.exe" /S
wineserver --wait
[[ $(names_in "$folder") == "notes.txt " ]] || fail "the uninstall left '$(names_in "$folder")', not the user's notes.txt"
[[ ! -e $menu/Varnok.lnk ]] || fail "the uninstall left the Start-menu shortcut"
[[ -z $(registry "$key") ]] || fail "the uninstall left the Apps & features entry"

finish "ZIP, notices, installer, upgrade in place, failed installs, refused folders and arguments, running program respected, moves, uninstall as expected"
