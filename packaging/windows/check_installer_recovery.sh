#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# An install killed at any step, as by a power cut or the task manager, is
# put right by the next run: the earlier install back whole when the install
# had not got as far as its entry, the new one finished when it had. Under
# Wine, with the installer's test build, which kills itself at the step that
# VARNOK_STOP_AT names (the steps are those of NSIS.template.in), for an
# upgrade in place and for a move to another folder:
# - "install": the next run, stopped right after it has put things right,
#   has left the earlier install or the new one exactly; an ordinary install
#   after it is complete, and the uninstall after that removes everything;
# - "uninstall": the uninstall right after the kill removes everything, run
#   as its entry registers it, the moment that command returns.
# Also: a file that cannot be put back (held open) makes the next install end
# with 2 and keeps the earlier files for the run after it; what an installer
# before the journal left (a .varnok-old folder holding the entry's version
# of varnok.exe, beside another version's) goes back; and leftovers never go
# back: what an install could not remove at its end (held open) keeps its
# journal and goes with the next run, and a .varnok-old without a journal
# that does not hold the entry's version beside another stays untouched by a
# refused run and goes with the next install.
# Skips itself (exit 77) when Wine, Xvfb, xdotool or NSIS is missing.
# Usage: check_installer_recovery.sh CPACK CPACK_CONFIG VERSION
set -euo pipefail

source "$(dirname "$0")/installer_test_lib.sh"
# Wine's server stays up between the many runs, which saves it starting anew
# each time; so nothing here waits for it to end.
wineserver -p
persistent=1

moved="$profile\\Apps\\Moved"
declare -A arguments=([in-place]="/S" [move]="/S /D=$moved")
declare -A new_folder=([in-place]="$chosen" [move]="$moved")

# What the installs under Apps consist of: every folder and file with its
# checksum, the entry (but its size in KB, which a file's few bytes more may
# change), the journal, and where the shortcut leads (a shortcut written anew
# carries its target's times).
snapshot() {
  (cd "$users/Apps" 2>/dev/null && find . -type d | sort && find . -type f -exec sha256sum {} + | sort) || true
  registry "$key" | grep -v EstimatedSize || true
  registry "$journal_key" /s
  (cd "$menu" && find . | sort)
  local target
  for target in "$chosen" "$moved"; do
    if shortcut_leads_to "$target\\varnok.exe" 2>/dev/null; then echo "the shortcut leads to $target"; fi
  done
}
# A varnok.exe of an older version than this one, as its version resource
# says.
older_version=0.9.0.0
older=$work/older-varnok.exe
with_version "${packed[0]}" "$older" "$older_version" || fail "no varnok.exe of version $older_version could be made"

# What each kind of install leaves when nothing stops it.
declare -A complete
for kind in in-place move; do
  install_earlier "the $kind reference"
  read -ra words <<<"${arguments[$kind]}"
  [[ $(exit_code "$stops" "${words[@]}") == 0 ]] || fail "the test build's $kind install failed"
  complete[$kind]=$(reference)
  uninstall_all "the $kind reference"
done

# The step the install is killed at (after its first file where it ends
# in -1), and the state the next run puts back.
steps=(
  "staged|earlier"    # the new files written into .varnok-new
  "aside-1|earlier"   # copying the files to be replaced into .varnok-old
  "aside|earlier"
  "in-1|earlier"      # replacing the files, each in one move
  "in|earlier"
  "shortcut|earlier"  # the shortcut written, not the entry
  "entry|earlier"     # the entry written: complete, but not yet noted so
  "clean-1|new"       # removing what the new install replaced
  "clean|new"         # everything but the journal
)
# Why|kind of install|the steps the runs are killed at, one run each|what
# then runs|what the next run puts back (earlier or new).
rows=()
for step in "${steps[@]}"; do
  IFS='|' read -r stop outcome <<<"$step"
  rows+=("killed at $stop|in-place|$stop|install|$outcome")
done
rows+=(
  # A move replaces nothing, so it has no aside steps; its other steps differ
  # from an upgrade in place where files of two folders change.
  "killed at in-1 in a move|move|in-1|install|earlier"
  "killed at entry in a move|move|entry|install|earlier"
  "killed at clean-1 in a move|move|clean-1|install|new"
  "killed while putting back an install killed while replacing|in-place|in-1,rollback-1|install|earlier"
  "a replaced file held open when the next run puts it back|in-place|in-1|held|earlier"
  # An older Varnok's installer, before the journal, moved the files it
  # replaced into .varnok-old and was ended before its entry: they go back,
  # as .varnok-old holds the varnok.exe of the entry's version and the
  # folder's own is of another.
  "left by an installer before the journal|in-place|legacy|install|earlier"
  "uninstalled after a kill while replacing|in-place|in-1|uninstall|"
  "uninstalled after a kill with the entry written|move|entry|uninstall|"
  "uninstalled after a kill while cleaning up|move|clean-1|uninstall|"
)
for row in "${rows[@]}"; do
  IFS='|' read -r why kind stops_at next outcome <<<"$row"
  install_earlier "$why"
  if [[ $stops_at == legacy ]]; then
    cp "$older" "$folder/varnok.exe"
    wine reg add "$key" /v DisplayVersion /d "$older_version" /f >/dev/null 2>&1
  fi
  earlier=$(reference)
  read -ra words <<<"${arguments[$kind]}"
  IFS=',' read -ra stops_at <<<"$stops_at"
  for stop in "${stops_at[@]}"; do
    if [[ $stop == legacy ]]; then
      mkdir "$folder/.varnok-old"
      mv "$folder/varnok.exe" "$folder/COPYING.txt" "$folder/.varnok-old/"
      cp "${packed[0]}" "$folder/varnok.exe"
      unzip -p "$zip" COPYING.txt >"$folder/COPYING.txt"
      continue
    fi
    code=$(VARNOK_STOP_AT=$stop exit_code "$stops" "${words[@]}")
    [[ $code == 9 ]] || fail "$why: the test build did not stop at $stop (exit code $code)"
    words=(/S)
  done

  if [[ $next == uninstall ]]; then
    uninstall_all "$why"
    continue
  fi
  if [[ $next == held ]]; then
    # The first file moved in is the new one beside its earlier copy.
    held=
    for file in $installed_files; do
      if [[ -f $folder/.varnok-old/$file ]] && ! cmp -s "$folder/$file" "$folder/.varnok-old/$file"; then
        held=$file
        break
      fi
    done
    if [[ -z $held ]]; then
      fail "$why: no file was replaced before the kill"
    else
      start_helper hold "$chosen\\$held"
      kept=$(cd "$folder/.varnok-old" && sha256sum "$held")
      code=0
      wine "$installer" /S || code=$?
      [[ $code == 2 ]] || fail "$why: the install ended with $code, not 2"
      [[ $(cd "$folder/.varnok-old" 2>/dev/null && sha256sum "$held") == "$kept" ]] ||
        fail "$why: the earlier $held is no longer kept in .varnok-old"
      [[ -n $(registry "$journal_key" /s) ]] || fail "$why: the journal went"
      stop_helper
    fi
  fi

  code=$(VARNOK_STOP_AT=recovered exit_code "$stops" /S)
  [[ $code == 9 ]] || fail "$why: the test build did not stop once it had put things right (exit code $code)"
  if [[ $outcome == earlier ]]; then
    expected=$earlier
  else
    expected=${complete[$kind]}
  fi
  unchanged "$expected" || fail "$why: the next run did not put back the $outcome install"

  [[ $(exit_code "$installer" /S) == 0 ]] || fail "$why: the next install failed"
  if [[ $outcome == earlier ]]; then
    complete_install "$folder" "$chosen" "$why: the next install"
  else
    complete_install "$users/Apps/${new_folder[$kind]##*\\}" "${new_folder[$kind]}" "$why: the next install"
  fi
  uninstall_all "$why"
done

# What is left in .varnok-old or .varnok-new beside a complete install of
# this version never goes back into the folder: a run that ends before its
# install section changes nothing, and the next install removes it.
# Why|how it is left: held (the test build paused at its entry, a file in
# the folder held open, so that the install cannot remove it) or stale (put
# there without a journal, as a version of varnok.exe)|the run that meets
# it|that run's exit code.
leftovers=(
  "a copy in .varnok-old held open at the end of an install|held:.varnok-old/varnok.exe|/S|0"
  "a file in .varnok-new held open at the end of an install|held:.varnok-new/leftover.txt|/S|0"
  "an older varnok.exe in .varnok-old without a journal|stale:older|/S /D=C:\\Apps\\Varnok|6"
  "this version's varnok.exe in .varnok-old without a journal|stale:this|/S /D=C:\\Apps\\Varnok|6"
)
for row in "${leftovers[@]}"; do
  IFS='|' read -r why leftover line expected <<<"$row"
  how=${leftover%%:*}
  if [[ $how == held ]]; then
    install_earlier "$why"
    start_paused entry "$stops" /S || continue
    held=${leftover#held:}
    mkdir -p "$folder/${held%/*}"
    [[ -e $folder/$held ]] || echo "left over" >"$folder/$held"
    start_helper hold "$chosen\\${held//\//\\}"
    resume_paused
    [[ $paused_code == "$expected" ]] || fail "$why: the install ended with $paused_code, not $expected"
    cmp -s "${packed[0]}" "$folder/varnok.exe" || fail "$why: the install did not put this version's varnok.exe in"
    registry "$journal_key\\Installer" | grep -Eq '^ +Step +REG_SZ +6$' ||
      fail "$why: the journal does not stay at its last step: $(registry "$journal_key" /s)"
    stop_helper
  else
    [[ $(exit_code "$installer" /S "/D=$chosen") == 0 ]] || fail "$why: the install failed"
    mkdir "$folder/.varnok-old"
    if [[ ${leftover#stale:} == older ]]; then
      cp "$older" "$folder/.varnok-old/varnok.exe"
    else
      cp "$folder/varnok.exe" "$folder/.varnok-old/"
      printf earlier >>"$folder/.varnok-old/varnok.exe"
    fi
    left=$(reference)
    code=$(exit_code_of_line "$installer" "$line")
    [[ $code == "$expected" ]] || fail "$why: the run ended with $code, not $expected"
    unchanged "$left" || fail "$why: the run that ended with $code changed the install"
  fi
  code=$(VARNOK_STOP_AT=recovered exit_code "$stops" /S)
  [[ $code == 9 ]] || fail "$why: the test build did not stop once it had put things right (exit code $code)"
  cmp -s "${packed[0]}" "$folder/varnok.exe" || fail "$why: the next run put back another varnok.exe"
  [[ -z $(registry "$journal_key" /s) ]] || fail "$why: the next run left the journal"
  [[ $(exit_code "$installer" /S) == 0 ]] || fail "$why: the next install failed"
  complete_install "$folder" "$chosen" "$why: the next install"
  uninstall_all "$why"
done

finish "a killed install is put right by the next install or uninstall, at every step"
