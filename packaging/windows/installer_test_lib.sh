# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the installer's tests (check_installer.sh,
# check_installer_recovery.sh, check_installer_concurrency.sh) with their
# arguments, CPACK CPACK_CONFIG VERSION: builds the Windows packages into a
# folder of its own, the installer's test build that stops or pauses itself
# at a named point and traces its steps, and small Windows helpers, and
# starts a Wine prefix of their own inside an X server of its own; then
# defines what the tests share. Skips the test (exit 77) when Wine, Xvfb,
# xdotool or NSIS is missing.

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
# Ends the test: 1 when a check failed, saying how many, else 0 with $1.
finish() {
  if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "$1"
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
# The copy the installer was packed from: each package strips its own, and
# strip stamps the time into it.
packed=("$work"/_CPack_Packages/*/NSIS/varnok-"$version"-win64/varnok.exe)

# The test build: the same script, whose installer and uninstaller then kill
# themselves (exit code 9) at the point that VARNOK_STOP_AT names; pause at
# the point that VARNOK_PAUSE_AT names, having made the file that
# VARNOK_PAUSE_FILE names, until that file is deleted; and append each point
# they reach and each step they make durable to the file that VARNOK_TRACE
# names. The points are those of NSIS.template.in.
stops=$work/varnok-stops.exe
script=("$work"/_CPack_Packages/*/NSIS/project.nsi)
makensis -V1 "-DVARNOK_TEST_STOPS=$stops" "${script[0]}" >"$work/stops.log" 2>&1 || cat "$work/stops.log" >&2
[[ -f $stops ]] || fail "the installer's test build could not be made"

# Small Windows helpers, made with NSIS:
# hold.exe FILE holds a file open so that it cannot be moved or deleted, as a
# virus scanner may, and once it does says so with the file "held" beside
# itself;
# mark.exe holds the running mark that a Varnok of this user in another
# session holds (in Global\ only), and says so with the file "marked";
# short.exe writes the short name of the path in VARNOK_PATH into short.txt;
# run.exe runs the command line in VARNOK_COMMAND exactly as written (Wine
# quotes and escapes the arguments it is given) and ends with its exit code.
cat >"$work/helpers.nsh" <<'NSI'
Unicode true
Target amd64-unicode
RequestExecutionLevel user
SilentInstall silent
!include FileFunc.nsh
!include LogicLib.nsh
NSI
cat >"$work/hold.nsi" <<'NSI'
!include helpers.nsh
OutFile hold.exe
Section
  ${GetParameters} $1
  ; Wine quotes a path with a space.
  StrCpy $3 $1 1
  ${IfThen} $3 == '"' ${|} StrCpy $1 $1 -1 1 ${|}
  ClearErrors
  FileOpen $0 $1 r
  ${IfNot} ${Errors}
    FileOpen $2 "$EXEDIR\held" w
    FileClose $2
    Sleep 120000
  ${EndIf}
SectionEnd
NSI
cat >"$work/mark.nsi" <<'NSI'
!include helpers.nsh
OutFile mark.exe
Section
  System::Call 'advapi32::OpenProcessToken(p -1, i 8, *p .r1)'
  System::Call 'advapi32::GetTokenInformation(p r1, i 1, p 0, i 0, *i .r3)'
  System::Alloc $3
  Pop $4
  System::Call 'advapi32::GetTokenInformation(p r1, i 1, p r4, i r3, *i .r3)'
  System::Call '*$4(p .r5)'
  System::Call 'advapi32::ConvertSidToStringSidW(p r5, *p .r6)'
  System::Call '*$6(&w${NSIS_MAX_STRLEN} .r7)'
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "Global\Varnok.Running.$7") p .r8'
  FileOpen $2 "$EXEDIR\marked" w
  FileClose $2
  Sleep 120000
SectionEnd
NSI
cat >"$work/run.nsi" <<'NSI'
!include helpers.nsh
OutFile run.exe
Section
  ReadEnvStr $0 VARNOK_COMMAND
  ClearErrors
  ExecWait $0 $1
  ${IfThen} ${Errors} ${|} StrCpy $1 99 ${|}
  SetErrorLevel $1
SectionEnd
NSI
cat >"$work/short.nsi" <<'NSI'
!include helpers.nsh
OutFile short.exe
Section
  ReadEnvStr $0 VARNOK_PATH
  System::Call 'kernel32::GetShortPathNameW(w r0, w .r1, i ${NSIS_MAX_STRLEN})'
  FileOpen $2 "$EXEDIR\short.txt" w
  FileWrite $2 $1
  FileClose $2
SectionEnd
NSI
for helper in hold mark short run; do
  (cd "$work" && makensis -V1 "$helper.nsi" >/dev/null) || fail "the helper $helper.exe could not be built"
done

wineboot --init >/dev/null 2>&1
# The user's temporary folder, %TEMP%.
temp=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')")
wineserver --wait
user=$(id -un)
users=$WINEPREFIX/drive_c/users/$user
profile="C:\\users\\$user"
default_folder=$users/AppData/Local/Programs/Varnok
menu=$users/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
uninstall_keys='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall_keys\\Varnok"
machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Varnok'
journal_key='HKCU\Software\Varnok'
# NSIS takes /D= only unquoted, and Wine quotes an argument with a space.
chosen="$profile\\Apps\\Varnok"
folder=$users/Apps/Varnok
# What the installer puts into its folder.
installed_files="COPYING.txt THIRD-PARTY-NOTICES.txt Uninstall.exe varnok-files.txt varnok.exe "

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
# Runs a Windows program and prints its exit code. Unless the test keeps Wine's
# server running (persistent=1), waits until every Windows program has ended.
exit_code() {
  local code=0
  wine "$@" || code=$?
  [[ -n ${persistent:-} ]] || wineserver --wait
  echo "$code"
}
# Runs the installer $1 with the command line's rest $2 exactly as written,
# and prints its exit code.
exit_code_of_line() {
  VARNOK_COMMAND="\"$(winepath -w "$1")\" $2" exit_code "$work/run.exe"
}
# Runs the command line $1 exactly as written, as Windows runs one that the
# registry holds, and prints its exit code once it ends: 124 when it has not
# ended within two minutes (a box waiting for an answer nobody gives), 99
# when it could not be started. Wine's server is not waited for: what is
# checked next holds at the moment the command returns.
exit_code_of_command() {
  local code=0 window
  # Its output goes to stderr: what it leaves running must not hold up $(...).
  VARNOK_COMMAND=$1 timeout 120 wine "$work/run.exe" >&2 || code=$?
  if [[ $code == 124 ]]; then
    # What still waits for an answer must not stand in the way of the rest.
    for window in $(xdotool search --onlyvisible --name '^Varnok' 2>/dev/null); do
      xdotool windowkill "$window" 2>/dev/null || true
    done
  fi
  echo "$code"
}
# The string value $1 of the Apps & features entry, or nothing. A query
# answered with nothing (see unchanged) is asked again.
entry_value() {
  local value
  for _ in 1 2 3; do
    value=$(registry "$key" /v "$1" | sed -n "s/^ *$1 *REG_SZ *//p")
    [[ -n $value ]] && break
    sleep 1
  done
  echo "$value"
}
# The short (8.3) name of the Windows path $1.
short_name() {
  rm -f "$work/short.txt"
  VARNOK_PATH=$1 wine "$work/short.exe"
  cat "$work/short.txt" 2>/dev/null
}
# The names in the folder $1, sorted, each followed by a space.
names_in() {
  (cd "$1" 2>/dev/null && ls -A | sort | tr '\n' ' ') || true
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
# Whether the install in the folder $1 (a Unix path) is this version's and
# complete, with nothing of an install under way left: its files, the entry
# naming the Windows path $2 and the shortcut leading there. Fails each
# thing amiss, after "$3: ".
complete_install() {
  local entry
  [[ $(names_in "$1") == "$installed_files" ]] ||
    fail "$3: ${1#"$WINEPREFIX/"} holds '$(names_in "$1")'"
  cmp -s "${packed[0]}" "$1/varnok.exe" ||
    fail "$3: ${1#"$WINEPREFIX/"}/varnok.exe is not this version's"
  entry=$(registry "$key")
  grep -Eiq "^ +InstallLocation +REG_SZ +$(pattern "$2")\$" <<<"$entry" &&
    grep -Eq "^ +DisplayVersion +REG_SZ +$(pattern "$version")\$" <<<"$entry" ||
    fail "$3: the entry does not name $2 at this version: $entry"
  shortcut_leads_to "$2\\varnok.exe" ||
    fail "$3: the shortcut does not lead to $2\\varnok.exe"
  [[ -z $(registry "$journal_key" /s) ]] ||
    fail "$3: the installer's journal is still there: $(registry "$journal_key" /s)"
}
# Whether the install is still the snapshot $1 (each test says what its
# snapshot holds). A Wine started while the machine is busy now and then
# answers a registry query with nothing, so a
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
# A snapshot of the install to hold it to later: taken again until two
# agree, lest a registry query answered with nothing (see unchanged) stand
# for what was there.
reference() {
  local first second
  first=$(snapshot)
  for _ in 1 2 3; do
    second=$(snapshot)
    [[ $second == "$first" ]] && break
    first=$second
  done
  echo "$first"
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
# Starts the helper $1 (hold or mark) with the arguments that follow, and
# waits until it says it is ready; its process id is left in helper_pid.
start_helper() {
  local ready=$work/held
  [[ $1 == mark ]] && ready=$work/marked
  rm -f "$ready"
  wine "$work/$1.exe" "${@:2}" &
  helper_pid=$!
  for _ in $(seq 1 60); do
    [[ -e $ready ]] && return 0
    sleep 0.5
  done
  fail "the helper $1.exe did not get ready"
}
stop_helper() {
  kill "$helper_pid" 2>/dev/null || true
  wait "$helper_pid" 2>/dev/null || true
}

# Starts the Windows program $2 with the arguments that follow (the test
# build, or run.exe for its uninstaller) paused at the point $1, and waits
# until it has got there; its process id is left in paused_pid. Fails and
# returns 1 when it ends or does not get there within a minute.
pause_file=$work/paused
start_paused() {
  rm -f "$pause_file"
  VARNOK_PAUSE_AT=$1 VARNOK_PAUSE_FILE=$(winepath -w "$pause_file") wine "${@:2}" &
  paused_pid=$!
  for _ in $(seq 1 120); do
    [[ -e $pause_file ]] && return 0
    kill -0 "$paused_pid" 2>/dev/null || break
    sleep 0.5
  done
  resume_paused
  fail "the test build did not pause at $1 (exit code $paused_code)"
  return 1
}
# Lets the paused program go on, past the point again too should it come to
# it once more, and leaves its exit code in paused_code once it ends (124
# when it has not ended within two minutes: then it is killed).
resume_paused() {
  paused_code=124
  for _ in $(seq 1 240); do
    rm -f "$pause_file"
    if ! kill -0 "$paused_pid" 2>/dev/null; then
      paused_code=0
      wait "$paused_pid" || paused_code=$?
      return 0
    fi
    sleep 0.5
  done
  kill "$paused_pid" 2>/dev/null || true
  wait "$paused_pid" 2>/dev/null || true
}

# An earlier install in the chosen folder, whose files differ from this
# version's; fails after "$1: " when it cannot be made.
install_earlier() {
  [[ $(exit_code "$installer" /S "/D=$chosen") == 0 ]] || fail "$1: the earlier install failed"
  for file in varnok.exe COPYING.txt; do
    printf earlier >>"$folder/$file"
  done
}
# Waits (ten seconds at most) until the uninstaller that has just ended is
# gone from the folder $1 (a Unix path), and the folder too when nothing else
# is in it. Under Wine a running program's file can be neither deleted nor
# moved: the uninstaller leaves its own to a copy of itself in %TEMP%, which
# removes it, and the folder if that is empty then, the moment the
# uninstaller has ended.
uninstaller_gone() {
  for _ in $(seq 1 20); do
    [[ ! -e $1/Uninstall.exe && ( -n $(ls -A "$1" 2>/dev/null) || ! -e $1 ) ]] && return 0
    sleep 0.5
  done
}
# Whether nothing is left of any install under Apps, the moment the uninstall
# has returned: no file but the uninstaller itself (see uninstaller_gone),
# no entry, no journal, no shortcut; and nothing at all once the uninstaller
# is gone. Fails each thing left, after "$1: ".
nothing_installed() {
  local left folder
  left=$( (cd "$users" 2>/dev/null && find Apps -type f ! -name Uninstall.exe) | tr '\n' ' ')
  [[ -z $left ]] || fail "$1: the uninstall left $left"
  [[ -z $(registry "$key") ]] || fail "$1: the uninstall left the entry"
  [[ -z $(registry "$journal_key" /s) ]] || fail "$1: the uninstall left the installer's journal"
  [[ ! -e $menu/Varnok.lnk ]] || fail "$1: the uninstall left the shortcut"
  for folder in "$users"/Apps/*/; do
    [[ -d $folder ]] && uninstaller_gone "${folder%/}"
  done
  [[ -z $(ls -A "$users/Apps" 2>/dev/null) ]] || fail "$1: the uninstall left $(cd "$users" && find Apps | tr '\n' ' ')"
}
# Runs the quiet uninstall command of the install the entry names, exactly as
# the entry registers it, and checks the moment it returns that it ended
# with 0 and left nothing of any install; then clears Apps for what follows.
uninstall_all() {
  local quiet code
  quiet=$(entry_value QuietUninstallString)
  if [[ -n $quiet ]]; then
    code=$(exit_code_of_command "$quiet")
    [[ $code == 0 ]] || fail "$1: the uninstall ended with $code, not 0"
  fi
  nothing_installed "$1"
  rm -rf "$users/Apps"
}

# Writes to $2 a copy of the Windows program $1 whose version resource gives
# the string $3 the value $4, which is no longer than the one it has; a new
# FileVersion or ProductVersion goes into the resource's numbers too.
with_version_string() {
  /usr/bin/python3 - "$@" <<'PY'
import sys, pefile
src, dst, name, value = sys.argv[1:]
pe = pefile.PE(src)
old = None
for info in getattr(pe, "FileInfo", [[]])[0]:
    for table in getattr(info, "StringTable", []):
        old = table.entries.get(name.encode(), old)
if old is None or len(value) > len(old):
    sys.exit(f"{src} has no {name} at least as long as {value}")
if name in ("FileVersion", "ProductVersion"):
    fixed = pe.VS_FIXEDFILEINFO[0]
    a, b, c, d = (int(part) for part in value.split("."))
    setattr(fixed, name + "MS", a << 16 | b)
    setattr(fixed, name + "LS", c << 16 | d)
data = bytearray(pe.write())
pe.close()
# The value follows its name after at most two bytes of padding; a shorter
# one is padded with NULs.
key = (name + "\0").encode("utf-16-le")
was = (old.decode() + "\0").encode("utf-16-le")
at = data.find(key)
while at >= 0:
    start = data.find(was, at + len(key), at + len(key) + 4 + len(was))
    if start >= 0:
        data[start:start + len(was)] = value.encode("utf-16-le").ljust(len(was), b"\0")
        break
    at = data.find(key, at + 1)
else:
    sys.exit(f"{src}: the value of {name} was not found")
open(dst, "wb").write(data)
PY
}
# Writes to $2 a copy of the Windows program $1 that its version resource
# tells to be of the version $3, as file and as product.
with_version() {
  with_version_string "$1" "$2" FileVersion "$3" && with_version_string "$2" "$2" ProductVersion "$3"
}
