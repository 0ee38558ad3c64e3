#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# One Varnok installer or uninstaller at a time for a user, and an install
# that makes each step durable before it notes the next. Under Wine, with the
# installer's test build, which pauses at the point that VARNOK_PAUSE_AT
# names (the points are those of NSIS.template.in) and traces its steps:
# - while its upgrade in place is paused at any point, the release installer
#   and the earlier install's uninstall command, silent, end with 8 at once
#   and change nothing; started without /S they ask, and end with 8 when
#   that is cancelled; the paused upgrade then goes on to a complete install;
# - while its uninstaller is paused, the release installer ends with 8 and
#   changes nothing; the uninstall then goes on and removes everything;
# - an upgrade notes each step in its journal before it takes it and makes
#   what a step wrote durable before it notes the next, and removes its
#   journal last.
# Skips itself (exit 77) when Wine, Xvfb, xdotool or NSIS is missing.
# Usage: check_installer_concurrency.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail

source "$(dirname "$0")/installer_test_lib.sh"
# Wine's server stays up between the runs, some of which run at once; so
# nothing here waits for it to end.
wineserver -p
persistent=1

# What the installs under Apps consist of: every folder and file with its
# checksum, the entry, the journal, and the Start menu with its files'
# checksums.
snapshot() {
  (cd "$users/Apps" 2>/dev/null && find . -type d | sort && find . -type f -exec sha256sum {} + | sort) || true
  registry "$key"
  registry "$journal_key" /s
  (cd "$menu" && find . | sort && find . -type f -exec sha256sum {} + | sort)
}
release=\"$(winepath -w "$installer")\"
# Runs the command line $1 as written, answers the box it shows with Cancel
# (Escape), and prints its exit code; 124 when it showed no box or did not
# end then, and what is left of it is killed.
cancelled_code() {
  local pid box code=124
  VARNOK_COMMAND=$1 wine "$work/run.exe" >&2 &
  pid=$!
  box=$(window_named '^Varnok (Setup|Uninstall)$')
  if [[ -n $box ]] && xdotool windowfocus --sync "$box" key Escape; then
    for _ in $(seq 1 60); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.5
    done
  fi
  if kill -0 "$pid" 2>/dev/null; then
    for box in $(xdotool search --onlyvisible --name '^Varnok' 2>/dev/null); do
      xdotool windowkill "$box" 2>/dev/null || true
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  else
    code=0
    wait "$pid" || code=$?
  fi
  echo "$code"
}
# Runs the second program $1 while the first is paused, and prints its exit
# code: the release installer or the entry's uninstall command, silent, or
# asking.
second_run() {
  case $1 in
    installer) exit_code_of_command "$release /S" ;;
    uninstaller) exit_code_of_command "$(entry_value QuietUninstallString)" ;;
    asking-installer) cancelled_code "$release" ;;
    asking-uninstaller) cancelled_code "$(entry_value UninstallString)" ;;
  esac
}

# What pauses: the test build's upgrade in place (install) over an earlier
# install, or the test build's uninstaller (uninstall) of its own install,
# started as the entry registers it|the point it pauses at|what runs while it
# is paused, each of which must end with 8 and change nothing.
silent="installer,uninstaller"
rows=(
  "install|locked|$silent,asking-installer,asking-uninstaller"
  "install|recovered|$silent"
  "install|staged|$silent"   # the new files written into .varnok-new
  "install|aside|$silent"    # copies of the files to be replaced in .varnok-old
  "install|in-1|$silent"     # the first new file moved in
  "install|shortcut|$silent"
  "install|entry|$silent"
  "install|clean-1|$silent"  # removing what the new install replaced
  "uninstall|uninstall-locked|installer,uninstaller,asking-installer"
  "uninstall|uninstall-removed|installer" # the files gone, not yet the entry
)
for row in "${rows[@]}"; do
  IFS='|' read -r paused point seconds <<<"$row"
  why="the $paused paused at $point"
  started=1
  if [[ $paused == install ]]; then
    install_earlier "$why"
    start_paused "$point" "$stops" /S || started=0
  else
    [[ $(exit_code "$stops" /S "/D=$chosen") == 0 ]] || fail "$why: the test build's install failed"
    quiet=$(entry_value QuietUninstallString)
    VARNOK_COMMAND=$quiet start_paused "$point" "$work/run.exe" || started=0
  fi
  if [[ $started == 0 ]]; then
    uninstall_all "$why"
    continue
  fi
  before=$(reference)
  IFS=',' read -ra seconds <<<"$seconds"
  for second in "${seconds[@]}"; do
    code=$(second_run "$second")
    [[ $code == 8 ]] || fail "$why: the $second ended with $code, not 8"
    unchanged "$before" || fail "$why: the $second changed the install"
  done
  resume_paused
  [[ $paused_code == 0 ]] || fail "$why: it ended with $paused_code once it went on, not 0"
  if [[ $paused == install ]]; then
    complete_install "$folder" "$chosen" "$why"
    uninstall_all "$why"
  else
    nothing_installed "$why"
    rm -rf "$users/Apps"
  fi
done

# The order in which an upgrade makes its steps durable: each line of its
# trace before the next.
order=("journal stage" "flushed staged" "journal aside" "flushed aside" "journal in" "flushed in"
  "journal shortcut" "flushed shortcut" "journal entry" "flushed entry" "journal clean" "journal gone")
# Each point the upgrade comes to and the step whose journal line it follows.
declare -A step_of=([staged]=stage [aside-1]=aside [aside]=aside [in-1]=in [in]=in [shortcut]=shortcut
  [entry]=entry [clean-1]=clean [clean]=clean)
install_earlier "the traced upgrade"
failed_before=$failures
trace=$work/trace.txt
rm -f "$trace"
code=$(VARNOK_TRACE=$(winepath -w "$trace") exit_code "$stops" /S)
[[ $code == 0 ]] || fail "the traced upgrade ended with $code, not 0"
# The first line that is $1, by its number; 0 when there is none.
line_of() {
  (tr -d '\r' <"$trace" 2>/dev/null || true) | grep -nxF -m 1 -- "$1" | cut -d: -f1 | grep . || echo 0
}
last=0
previous=
for line in "${order[@]}"; do
  at=$(line_of "$line")
  if [[ $at == 0 ]]; then
    fail "the traced upgrade has no line '$line'"
  elif [[ $at -le $last ]]; then
    fail "the traced upgrade has '$line' before '$previous'"
  fi
  [[ $at == 0 ]] || last=$at previous=$line
done
for point in "${!step_of[@]}"; do
  at=$(line_of "at $point")
  step=$(line_of "journal ${step_of[$point]}")
  if [[ $at == 0 ]]; then
    fail "the traced upgrade has no line 'at $point'"
  elif [[ $at -le $step ]]; then
    fail "the traced upgrade comes to $point before its journal notes ${step_of[$point]}"
  fi
done
[[ $failures == "$failed_before" ]] || {
  echo "The trace:" >&2
  tr -d '\r' <"$trace" >&2 || true
}
complete_install "$folder" "$chosen" "the traced upgrade"

finish "one installer or uninstaller at a time, the paused one finishing; each step durable before the next"
