# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the tests that run the Windows program under Wine on a private X
# server (no window manager) with a private Wine prefix, so that neither its
# Wine server nor its record of running copies meets another test's. Waiting,
# failing, process ends and the clipboard come from the Linux end-to-end
# tests' lib.sh.
#
# Usage at the top of a test:  source lib.sh; wine_setup "$@"
# The test's arguments are passed on; they stay in "$@" for the test.

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
# A Wine program starts and answers more slowly than a native one.
E2E_TIMEOUT=60

wine_setup() {
  if [[ -z ${WINE_INSIDE:-} ]]; then
    local tool
    for tool in wine wineboot wineserver xvfb-run xauth xdotool xclip; do
      command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    local prefix status=0
    prefix=$(mktemp -d)
    WINE_INSIDE=1 WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="winemenubuilder.exe=d" \
      xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" bash "$0" "$@" || status=$?
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
    exit "$status"
  fi
  trap wine_cleanup EXIT
  # The Windows user locale follows LC_ALL: the expected texts are in the
  # default number settings ("." and "$").
  export LC_ALL=C.UTF-8
  e2e_until "the X server" xdotool getdisplaygeometry
  wineboot --init >/dev/null 2>&1
  wineserver --wait
}

wine_cleanup() {
  wineserver -k 2>/dev/null || true
}

# Starts a Windows program; its process id is left in WINE_PID.
wine_start() {
  wine "$@" &
  WINE_PID=$!
}

# The visible windows whose title matches a pattern.
wine_windows() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null || true
}

wine_has_window() {
  [[ -n $(wine_windows "$1") ]]
}

wine_no_window() {
  [[ -z $(wine_windows "$1") ]]
}

# Waits for a window whose title matches the pattern and prints its id.
wine_window() {
  e2e_until "a window \"$1\"" wine_has_window "$1"
  wine_windows "$1" | head -n 1
}

wine_clipboard_is() {
  local text
  text=$(e2e_clipboard) && [[ $text == "$1" ]]
}

# Puts a text on the clipboard and waits until it is there.
wine_set_clipboard() {
  printf '%s' "$1" | xclip -i -selection clipboard >/dev/null 2>&1
  e2e_until "\"$1\" on the clipboard" wine_clipboard_is "$1"
}

# Runs a command that should copy the expected text, and checks what it copied.
wine_expect_copy() {
  local expected=$1 copied
  shift
  e2e_clear_clipboard
  "$@"
  copied=$(e2e_wait_clipboard)
  [[ $copied == "$expected" ]] || e2e_fail "copied \"$copied\", expected \"$expected\""
}
