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
#   complete Apps & features entry in HKCU, whose uninstall commands run the
#   uninstaller in place (_?=), and one Start-menu shortcut to it;
# - an install that fails (a file in use, a folder in the way, a folder it
#   cannot make) ends with 2 and leaves the earlier install as it was (with
#   a folder in the place of the shortcut: its files, and the journal until
#   the next run can put the shortcut back too); a folder outside the user's
#   profile, also by a link, is refused with 6, one that is not Varnok's own
#   with 7 (so is one whose record of files has a line that is not one plain
#   file name), and a command line that NSIS would read otherwise than meant
#   with 2, before anything is written and, with /S in it in any case,
#   without a window; the uninstaller refuses its own so; a cancelled
#   install ends with 1;
# - while the installed program runs, here or in another session, a silent
#   install and a silent uninstall change nothing and fail with exit code 3;
# - a silent install over a newer version changes nothing and fails with 4;
# - a silent install told a folder with a space moves the install there; an
#   install the entry names by its short name is the same folder by its long
#   one; in the entry's folder without a valid record only files shown to be
#   Varnok's are replaced, nothing of the user's goes, and a file by one of
#   their names not shown so ends the install with 7; an install that an
#   older installer put outside the profile moves to the default folder; one
#   of the first installer's layout is upgraded where it is, and its
#   Start-menu folder and its vendor's key go; an interactive upgrade whose
#   entry names the profile itself shows the folder page, which refuses it;
# - the uninstall command as the entry registers it returns once it is done:
#   with 0 when it removed what the install recorded (without a valid
#   record, what is shown to be Varnok's), leaving the folder when it holds
#   a file of the user's, and the next install deletes what it left in
#   %TEMP%; with 2, keeping the entry, when a file is in use, and the same
#   command removes the rest once it is free; the uninstaller started
#   without _?= still removes everything, from its copy. (Under Wine the
#   uninstaller's own file goes a moment after it returns: see
#   uninstaller_gone.)
# Wine runs every program as the same user in one session, so the refusal of
# a system account (exit code 5) cannot be tried here, and another session
# is stood for by its running mark. What a killed install leaves is tried by
# check_installer_recovery.sh, two runs at once by
# check_installer_concurrency.sh.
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
# The names in the folder $1 and the checksums of the files among them.
contents_of() {
  (cd "$1" 2>/dev/null && find . -mindepth 1 -maxdepth 1 | sort && find . -maxdepth 1 -type f -exec sha256sum {} + | sort) || true
}
# Writes the record $1 of an install into this version's form, naming
# varnok.exe and then the line $2.
write_record() {
  printf '; Varnok %s: the files its installer put into this folder, which its uninstaller removes.\r\nvarnok.exe\r\n%s\r\n' \
    "$version" "$2" >"$1"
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
  [UninstallString]="REG_SZ +\"$chosen_pattern\\\\Uninstall\\.exe\" _\\?=$chosen_pattern"
  [QuietUninstallString]="REG_SZ +\"$chosen_pattern\\\\Uninstall\\.exe\" /S _\\?=$chosen_pattern"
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
other="another program's own"
arrange() {
  case $1 in
    held) start_helper hold "$chosen\\varnok.exe" ;;
    unheld) stop_helper ;;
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
    record:*)
      mkdir -p "$users/Other/Recorded"
      write_record "$users/Other/Recorded/varnok-files.txt" "${1#record:}"
      echo "the user's own" >"$users/Other/Recorded/notes.txt"
      ;;
    no-record) rm -r "$users/Other" ;;
    -) ;;
  esac
}
# Why the run fails|set up|the installer's command line after its name|exit
# code|set back|a folder|what that holds afterwards (nothing: the folder is
# not there; =: what it held before, its files byte for byte). A command line
# refused with /S in it, in any case, ends at once without a window: each run
# has two minutes.
failing=(
  "varnok.exe held open by another program|held|/S|2|unheld|$folder|="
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
  "an argument NSIS does not know after /S|-|/S /x|2|-|$users/Apps|="
  "/s in lower case, which NSIS does not take for silent|-|/s|2|-|$users/Apps|="
  "/s in lower case with a folder|-|/s /D=$profile\\Apps\\Lower|2|-|$users/Apps|="
)
# A record is ours only when each line after its first is one plain file
# name: ASCII letters, digits and . - _ +, not first a dot, no device's name.
# Any other line, even one that would name the user's notes.txt beside it,
# makes it no record, and the folder not Varnok's.
odd_lines=("*" "notes.tx?" "notes<" "notes.txt>" '"notes.txt"' $'notes\x01.txt' "notes.txt "
  $'n\xc3\xb6tes.txt' "nul.txt" "AUX" "com9.log" "..\\x" ".varnok-new")
for line in "${odd_lines[@]}"; do
  failing+=("a folder whose record names $(printf %q "$line")|record:$line|/S /D=$profile\\Other\\Recorded|7|no-record|$users/Other/Recorded|=")
done
release=\"$(winepath -w "$installer")\"
for row in "${failing[@]}"; do
  IFS='|' read -r why setup line expected setback target holds <<<"$row"
  arrange "$setup"
  earlier=$(reference)
  before=$(contents_of "$target")
  # Not waited for by Wine's server: a helper holding a file open still runs.
  code=$(exit_code_of_command "$release $line")
  [[ $code == "$expected" ]] || fail "$why: the install ended with $code, not $expected"
  unchanged "$earlier" || fail "$why: the earlier install changed"
  if [[ $holds == = ]]; then
    [[ $(contents_of "$target") == "$before" ]] || fail "$why: ${target#"$WINEPREFIX/"} changed: $(names_in "$target")"
  else
    [[ ! -e $target ]] || fail "$why: the install made ${target#"$WINEPREFIX/"}"
  fi
  [[ -z $(registry "$journal_key" /s) ]] || fail "$why: the installer's journal stayed"
  arrange "$setback"
done

# A folder in the place of the Start-menu shortcut: the install ends with 2,
# the earlier files back; but while the folder is there the earlier shortcut
# cannot be put back, so the journal stays, and the folders it works in. The
# next run, once the folder has gone, puts the shortcut back and removes them.
why="a folder in the place of the Start-menu shortcut"
files_of() {
  (cd "$1" 2>/dev/null && find . -maxdepth 1 -type f -exec sha256sum {} + | sort) || true
}
earlier=$(files_of "$folder")
rm "$menu/Varnok.lnk" && mkdir "$menu/Varnok.lnk"
code=$(exit_code_of_command "$release /S")
[[ $code == 2 ]] || fail "$why: the install ended with $code, not 2"
[[ $(files_of "$folder") == "$earlier" ]] || fail "$why: the earlier files are not back"
[[ -n $(registry "$journal_key" /s) ]] || fail "$why: the journal went, though the shortcut was not put back"
rmdir "$menu/Varnok.lnk"
code=$(VARNOK_STOP_AT=recovered exit_code "$stops" /S)
[[ $code == 9 ]] || fail "$why: the test build did not stop once it had put things right (exit code $code)"
shortcut_leads_to "$chosen\\varnok.exe" || fail "$why: the next run did not put the earlier shortcut back"
[[ $(files_of "$folder") == "$earlier" ]] || fail "$why: the next run changed the earlier files"
[[ -z $(registry "$journal_key" /s) ]] || fail "$why: the next run left the journal"
[[ ! -e $folder/.varnok-new && ! -e $folder/.varnok-old ]] || fail "$why: the next run left .varnok-new or .varnok-old"

# The uninstaller takes only /S and, last, _?=folder: any other command line
# with /S in it, in any case, ends it with 2 at once, changing nothing.
for line in "/s _?=$chosen" "/S /x _?=$chosen"; do
  earlier=$(reference)
  code=$(exit_code_of_command "\"$chosen\\Uninstall.exe\" $line")
  [[ $code == 2 ]] || fail "the uninstall '$line' ended with $code, not 2"
  unchanged "$earlier" || fail "the uninstall '$line' changed the install"
done

# A cancelled install: Escape on the first page, then Yes to quitting.
earlier=$(reference)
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
# uninstaller runs as its entry registers it, so its own exit code is what
# we see.
for running in program mark; do
  if [[ $running == program ]]; then
    wine "$folder/varnok.exe" &
    helper_pid=$!
    [[ -n $(window_named '^Calculate Margin') ]] || fail "the installed program showed no window within 30 s"
  else
    start_helper mark
  fi
  installed=$(reference)
  code=0
  wine "$installer" /S || code=$?
  [[ $code == 3 ]] || fail "a silent install while Varnok runs ($running) ended with $code, not 3"
  unchanged "$installed" || fail "a silent install while Varnok runs ($running) changed the install"
  code=$(exit_code_of_command "$(entry_value QuietUninstallString)")
  [[ $code == 3 ]] || fail "a silent uninstall while Varnok runs ($running) ended with $code, not 3"
  unchanged "$installed" || fail "a silent uninstall while Varnok runs ($running) changed the install"
  stop_helper
  wineserver -k
  wineserver --wait
done

# A silent install over a newer version leaves it alone.
wine reg add "$key" /v DisplayVersion /d 99.0.0.0 /f >/dev/null 2>&1
newer=$(reference)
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
  wine reg add "$key" /v UninstallString /d "\"$short\\Uninstall.exe\"" /f >/dev/null 2>&1
  rm "$folder/varnok-files.txt"
  [[ $(exit_code_of_line "$installer" "/S /D=$spaced") == 0 ]] ||
    fail "the install into the entry's folder, named by its long name ($short), failed"
  complete_install "$folder" "$spaced" "the install into the entry's folder by its long name"
fi

# In the entry's folder without our record, only files shown to be Varnok's
# are replaced: varnok.exe by its version resource, the licence as the
# installer carries it, the notices by their first line, the uninstaller the
# entry names. A file by one of their names that is not shown so makes a
# silent install change nothing and end with 7.
# Why|the file made another's.
rm "$folder/varnok-files.txt"
not_shown=(
  "a licence with a line more than Varnok's|COPYING.txt"
  "the notices of another program|THIRD-PARTY-NOTICES.txt"
  "a program whose version resource describes another|varnok.exe"
)
for row in "${not_shown[@]}"; do
  IFS='|' read -r why file <<<"$row"
  cp "$folder/$file" "$work/$file"
  case $file in
    COPYING.txt) echo "Another line." >>"$folder/$file" ;;
    THIRD-PARTY-NOTICES.txt) sed -i '1s/varnok\.exe/other.exe/' "$folder/$file" ;;
    varnok.exe) with_version_string "$work/$file" "$folder/$file" FileDescription Varnak || fail "no other varnok.exe could be made" ;;
  esac
  earlier=$(reference)
  code=$(exit_code "$installer" /S)
  [[ $code == 7 ]] || fail "$why, without a record: the install ended with $code, not 7"
  unchanged "$earlier" || fail "$why, without a record: the install changed the install"
  cp "$work/$file" "$folder/$file"
done

# Nor is a record with one of those lines ours in the entry's folder: the
# upgrade there deletes nothing of the user's, in the folder or beside it,
# whatever the line would name.
echo "the user's own" >"$folder/../x"
for line in "*" "notes.txt " "..\\x"; do
  write_record "$folder/varnok-files.txt" "$line"
  echo "the user's own" >"$folder/notes.txt"
  code=$(exit_code "$installer" /S)
  [[ $code == 0 ]] || fail "an upgrade whose record names '$line' ended with $code, not 0"
  for file in "$folder/notes.txt" "$folder/../x"; do
    [[ $(cat "$file" 2>/dev/null) == "the user's own" ]] ||
      fail "an upgrade whose record names '$line' deleted or changed ${file#"$WINEPREFIX/"}"
  done
  rm -f "$folder/notes.txt"
  complete_install "$folder" "$spaced" "an upgrade whose record names '$line'"
done
rm "$folder/../x"

# The uninstall command, run as the entry registers it, has the uninstaller
# run in place and return once it is done, with its exit code; nothing
# needs waiting for. A recorded file that cannot go (held open) ends it with
# 2, keeping that file, the entry and the shortcut, so that the same command
# removes the rest once the file is free. A file of the user's keeps the
# folder; the uninstaller itself leaves it too.
echo "the user's own" >"$folder/notes.txt"
quiet=$(entry_value QuietUninstallString)
start_helper hold "$spaced\\COPYING.txt"
code=$(exit_code_of_command "$quiet")
[[ $code == 2 ]] || fail "the uninstall with COPYING.txt held open ended with $code, not 2"
[[ -f $folder/COPYING.txt ]] || fail "the uninstall with COPYING.txt held open did not keep it"
[[ -n $(registry "$key") ]] || fail "the uninstall with COPYING.txt held open removed the entry"
[[ -e $menu/Varnok.lnk ]] || fail "the uninstall with COPYING.txt held open removed the shortcut"
stop_helper
code=$(exit_code_of_command "$quiet")
[[ $code == 0 ]] || fail "the uninstall once COPYING.txt was free ended with $code, not 0"
for file in COPYING.txt THIRD-PARTY-NOTICES.txt varnok-files.txt varnok.exe; do
  [[ ! -e $folder/$file ]] || fail "the uninstall, once it returned, left $file"
done
uninstaller_gone "$folder"
[[ $(names_in "$folder") == "notes.txt " ]] || fail "the uninstall left '$(names_in "$folder")', not the user's notes.txt"
[[ ! -e $menu/Varnok.lnk ]] || fail "the uninstall left the Start-menu shortcut"
[[ -z $(registry "$key") ]] || fail "the uninstall left the Apps & features entry"
[[ -z $(registry "$journal_key" /s) ]] || fail "the uninstall left the installer's journal"
rm -r "$users/My Apps"
# What the uninstaller left in %TEMP% (the running uninstaller itself) the
# next run of the installer deletes.
[[ $(exit_code "$installer" /S) == 0 ]] || fail "the install after the uninstall failed"
folder=$default_folder
left=$(find "$temp" -maxdepth 1 -name 'Varnok-Uninstall-*.tmp' -printf '%f ' 2>/dev/null || true)
[[ -z $left ]] || fail "the next install left in %TEMP% the uninstaller's $left"

# An install that an older installer put outside the profile moves to the
# default folder, whole, with the next install.
mkdir -p "$WINEPREFIX/drive_c/Apps"
mv "$folder" "$WINEPREFIX/drive_c/Apps/Varnok"
wine reg add "$key" /v InstallLocation /d 'C:\Apps\Varnok' /f >/dev/null 2>&1
[[ $(exit_code "$installer" /S) == 0 ]] || fail "the install over one outside the profile failed"
[[ ! -e $WINEPREFIX/drive_c/Apps/Varnok ]] || fail "the move left C:\\Apps\\Varnok: $(names_in "$WINEPREFIX/drive_c/Apps/Varnok")"
complete_install "$folder" "$profile\\AppData\\Local\\Programs\\Varnok" "the move from outside the profile"

# The uninstall of a folder whose record is no record removes only the files
# shown to be Varnok's: not a licence other than the installer's, nor what
# the record's odd line names.
write_record "$folder/varnok-files.txt" "*"
echo "the user's own" >"$folder/notes.txt"
echo "Another line." >>"$folder/COPYING.txt"
kept=$(cd "$folder" && sha256sum notes.txt COPYING.txt)
code=$(exit_code_of_command "$(entry_value QuietUninstallString)")
[[ $code == 0 ]] || fail "the uninstall without a record ended with $code, not 0"
for file in varnok.exe THIRD-PARTY-NOTICES.txt; do
  [[ ! -e $folder/$file ]] || fail "the uninstall without a record, once it returned, left $file"
done
uninstaller_gone "$folder"
[[ ! -e $folder/Uninstall.exe ]] || fail "the uninstall without a record left Uninstall.exe"
[[ $(cd "$folder" 2>/dev/null && sha256sum notes.txt COPYING.txt 2>/dev/null) == "$kept" ]] ||
  fail "the uninstall without a record removed or changed a file not shown to be Varnok's: $(names_in "$folder")"
[[ -z $(registry "$key") ]] || fail "the uninstall without a record left the entry"
[[ ! -e $menu/Varnok.lnk ]] || fail "the uninstall without a record left the shortcut"
rm -rf "$folder"

# An install of the first installer's layout: an entry without
# InstallLocation whose UninstallString names the folder's uninstaller
# without _?=, and whose StartMenu names the Start-menu folder Varnok, which
# holds two shortcuts; the key of the vendor of then naming the folder; and
# in the folder only an older varnok.exe and its uninstaller, without our
# record. A silent install upgrades it where it is and removes what that
# layout had besides.
# Why|what the vendor's key holds besides the folder.
first_layouts=(
  "the first installer's layout|\"Start Menu Folder\"=\"Varnok\""
  "the first installer's layout without the vendor key's Start Menu Folder|"
)
escaped=${chosen//\\/\\\\}
for row in "${first_layouts[@]}"; do
  IFS='|' read -r why vendor_values <<<"$row"
  [[ $(exit_code "$installer" /S "/D=$chosen") == 0 ]] || fail "$why: the install to lay out so failed"
  folder=$users/Apps/Varnok
  rm "$folder/varnok-files.txt" "$folder/COPYING.txt" "$folder/THIRD-PARTY-NOTICES.txt"
  with_version "${packed[0]}" "$folder/varnok.exe" 0.9.0.0 || fail "$why: no older varnok.exe could be made"
  mkdir "$menu/Varnok"
  mv "$menu/Varnok.lnk" "$menu/Varnok/Varnok.lnk"
  cp "$menu/Varnok/Varnok.lnk" "$menu/Varnok/Uninstall.lnk"
  cat >"$work/first.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnok]
"DisplayName"="Varnok"
"DisplayVersion"="0.9.0.0"
"Publisher"="Varnok maintainers"
"DisplayIcon"="$escaped\\\\varnok.exe"
"UninstallString"="\\"$escaped\\\\Uninstall.exe\\""
"StartMenu"="Varnok"
"DoNotAddToPath"="1"
"AddToPathAllUsers"="0"
"AddToPathCurrentUser"="0"
"InstallToDesktop"="0"
"NoModify"=dword:00000001
"NoRepair"=dword:00000001

[HKEY_CURRENT_USER\\Software\\Varnok maintainers\\Varnok]
@="$escaped"
$vendor_values
REG
  wine reg delete "$key" /f >/dev/null 2>&1
  wine reg import "$(winepath -w "$work/first.reg")" >/dev/null 2>&1
  [[ -z $(entry_value InstallLocation) && -n $(registry 'HKCU\Software\Varnok maintainers\Varnok') ]] ||
    fail "$why could not be made: $(registry "$key")"
  code=$(exit_code "$installer" /S)
  [[ $code == 0 ]] || fail "$why: the upgrade ended with $code, not 0"
  complete_install "$folder" "$chosen" "$why: the upgrade"
  [[ ! -e $default_folder ]] || fail "$why: the upgrade went to the default folder"
  [[ ! -e $menu/Varnok ]] || fail "$why: the upgrade left the Start-menu folder Varnok"
  [[ -z $(registry 'HKCU\Software\Varnok maintainers' /s) ]] || fail "$why: the upgrade left the key Software\\Varnok maintainers"
  entry=$(registry "$key")
  for name in StartMenu DoNotAddToPath AddToPathAllUsers AddToPathCurrentUser InstallToDesktop; do
    ! grep -q "^ *$name " <<<"$entry" || fail "$why: the upgrade left $name in the entry"
  done
  # What the vendor's key named, should it stay, goes before the next row.
  rm -rf "$menu/Varnok"
  wine reg delete 'HKCU\Software\Varnok maintainers' /f >/dev/null 2>&1 || true
done

# An interactive upgrade whose entry names a folder that is not Varnok's own
# (the profile itself) does not pass over the folder page: Install there
# refuses that folder with a box, and nothing is written meanwhile. Then
# Escape and Yes quit.
wine reg add "$key" /v InstallLocation /d "$profile" /f >/dev/null 2>&1
earlier=$(reference)
wine "$installer" &
setup=$!
page=$(window_named '^Varnok Setup$')
box=
# Next on the welcome page and on the licence.
if [[ -n $page ]] && xdotool windowfocus --sync "$page" key alt+n sleep 2 key alt+n sleep 3; then
  if [[ -e $users/varnok.exe || -e $users/.varnok-new || -n $(registry "$journal_key" /s) ]]; then
    fail "an interactive upgrade whose entry names the profile installed into it without the folder page"
  elif xdotool windowfocus --sync "$page" key alt+i; then
    box=$(window_named '^Varnok Setup$' "$page")
  fi
fi
if [[ -z $box ]]; then
  fail "an interactive upgrade whose entry names the profile showed no folder page that refused it"
elif xdotool windowfocus --sync "$box" key Return; then
  # OK on the box, and once it has gone, Escape and Yes on the page.
  for _ in $(seq 1 20); do
    xdotool search --onlyvisible --name '^Varnok Setup$' 2>/dev/null | grep -qx "$box" || break
    sleep 0.5
  done
  if xdotool windowfocus --sync "$page" key Escape; then
    question=$(window_named '^Varnok Setup$' "$page")
    if [[ -n $question ]]; then xdotool windowfocus --sync "$question" key Return || true; fi
  fi
fi
for _ in $(seq 1 60); do
  kill -0 "$setup" 2>/dev/null || break
  sleep 0.5
done
kill "$setup" 2>/dev/null || true
code=0
wait "$setup" || code=$?
wineserver -k
wineserver --wait
[[ $code == 1 ]] || fail "the interactive upgrade whose entry names the profile, quit on its folder page, ended with $code, not 1"
unchanged "$earlier" || fail "the interactive upgrade whose entry names the profile changed the install"
[[ ! -e $users/varnok.exe && ! -e $users/varnok-files.txt ]] ||
  fail "the interactive upgrade whose entry names the profile installed into it"
wine reg add "$key" /v InstallLocation /d "$chosen" /f >/dev/null 2>&1

# The uninstaller started the old way, without _?=, returns at once and
# goes on from a copy of itself; that still removes everything.
wine "$folder/Uninstall.exe" /S
wineserver --wait
[[ ! -e $folder ]] || fail "the uninstall without _?= left $(names_in "$folder")"
[[ ! -e $menu/Varnok.lnk ]] || fail "the uninstall without _?= left the Start-menu shortcut"
[[ -z $(registry "$key") ]] || fail "the uninstall without _?= left the Apps & features entry"

finish "ZIP, notices, installer, upgrade in place, failed installs, refused folders, arguments and records, running program respected, moves, the first layout upgraded, uninstall as registered and as expected"
