# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the end-to-end tests. Each test runs the real program on a private
# X server (no window manager), with a private session bus and a private
# XDG_RUNTIME_DIR, so the record of running copies never meets another test's
# or the user's own.
#
# Usage at the top of a test:  source lib.sh; e2e_setup "$@"
# Arguments: the varnok program, the close_window helper.

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_TIMEOUT=20
E2E_TITLE="Calculate Margin"
E2E_STARTED=()

e2e_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

e2e_skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

e2e_python() {
  local python
  # A python of a version manager may shadow the system one that has pyatspi.
  for python in python3 /usr/bin/python3; do
    if "$python" -c 'import pyatspi' 2>/dev/null; then
      echo "$python"
      return 0
    fi
  done
  return 1
}

e2e_setup() {
  [[ $# -eq 2 ]] || e2e_fail "usage: $0 VARNOK CLOSE_WINDOW"
  if [[ -z ${E2E_INSIDE:-} ]]; then
    local tool
    for tool in xvfb-run xauth dbus-run-session dbus-send xdotool xclip xwininfo; do
      command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    e2e_python >/dev/null || e2e_skip "python3-pyatspi is not installed"
    local runtime status=0
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    # The session bus and the accessibility bus it starts take their folder
    # from the environment they are started in, so it is set before them.
    # -noreset: by default the server resets when its last client leaves, and
    # refuses the connections that arrive meanwhile, such as a copy just started.
    E2E_INSIDE=1 XDG_RUNTIME_DIR=$runtime \
      xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
      dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$runtime"
    exit "$status"
  fi

  VARNOK=$1
  CLOSE_WINDOW=$2
  E2E_PYTHON=$(e2e_python)
  trap e2e_cleanup EXIT
  # The default number settings ("." and "$") are what the expected texts use;
  # e2e_start_varnok can give one copy another locale.
  export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null || e2e_fail "the accessibility bus does not start"
  e2e_until "the X server" xdotool getdisplaygeometry
}

e2e_cleanup() {
  local pid
  for pid in "${E2E_STARTED[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
}

# Runs a command until it succeeds; fails after E2E_TIMEOUT seconds.
e2e_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || e2e_fail "gave up waiting for $what"
    sleep 0.1
  done
}

# Starts a copy of the program; its process id is left in E2E_PID. Arguments
# NAME=VALUE are added to its environment only, e.g. LC_ALL=de_DE.UTF-8 for
# its locale while the tools around it keep C.UTF-8. env replaces itself with
# the program, so the process id is the program's.
e2e_start_varnok() {
  env "$@" "$VARNOK" &
  E2E_PID=$!
  E2E_STARTED+=("$E2E_PID")
}

# Starts a copy (arguments as for e2e_start_varnok), waits for its window and
# gives it the keyboard focus, which no window manager does here. Sets pid and
# window for the caller.
e2e_open_window() {
  e2e_start_varnok "$@"
  pid=$E2E_PID
  window=$(e2e_window_of "$pid")
  e2e_focus "$window"
}

# The shown main windows, of one process or of all.
e2e_windows() {
  if [[ $# -eq 1 ]]; then
    xdotool search --all --onlyvisible --pid "$1" --name "^$E2E_TITLE" 2>/dev/null || true
  else
    xdotool search --onlyvisible --name "^$E2E_TITLE" 2>/dev/null || true
  fi
}

e2e_has_window() {
  [[ -n $(e2e_windows "$1") ]]
}

# Waits for the main window of a process and prints its id.
e2e_window_of() {
  e2e_until "the window of process $1" e2e_has_window "$1"
  e2e_windows "$1"
}

# The shown main windows, top-most first: without a window manager the
# stacking order is the X server's own, which xwininfo lists from the top.
e2e_stacking() {
  local line pattern="^(0x[0-9a-f]+) \"$E2E_TITLE"
  xwininfo -root -children | while read -r line; do
    if [[ $line =~ $pattern ]]; then
      local window=$((BASH_REMATCH[1]))
      if xwininfo -id "$window" | grep -q 'Map State: IsViewable'; then echo "$window"; fi
    fi
  done
}

# A process that has ended but not been waited for is a zombie, still in /proc.
e2e_ended() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 0
  [[ $state == Z ]]
}

# Waits for a started process to end and checks its exit status.
e2e_expect_exit() {
  local pid=$1 expected=$2 status=0
  e2e_until "process $pid to end" e2e_ended "$pid"
  wait "$pid" || status=$?
  [[ $status -eq $expected ]] || e2e_fail "process $pid ended with status $status, not $expected"
}

# Closes a window as its close button would, with a WM_DELETE_WINDOW message.
# A popup menu of the copy $pid is shown: a second visible window of its own.
e2e_menu_open() {
  [[ $(xdotool search --all --onlyvisible --pid "$pid" 2>/dev/null | wc -l) -ge 2 ]]
}

e2e_menu_closed() {
  ! e2e_menu_open
}

e2e_close() {
  "$CLOSE_WINDOW" "$1" || e2e_fail "cannot send WM_DELETE_WINDOW to window $1"
}

e2e_focus() {
  xdotool windowfocus --sync "$1"
}

# The clipboard's text, exactly: a trailing line break would count.
e2e_clipboard() {
  local text
  text=$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null && printf x) || return 1
  printf '%s' "${text%x}"
}

# Our own text, put on the clipboard before each copy, so that a copy the
# program fails to make shows as this text and not as an older copy.
E2E_SENTINEL="clipboard not written by varnok"

e2e_clipboard_is_sentinel() {
  local text
  text=$(e2e_clipboard) && [[ $text == "$E2E_SENTINEL" ]]
}

e2e_clipboard_is_new() {
  local text
  text=$(e2e_clipboard) && [[ $text != "$E2E_SENTINEL" ]]
}

e2e_clear_clipboard() {
  # xclip stays in the background as the clipboard's owner until another takes it.
  printf '%s' "$E2E_SENTINEL" | xclip -i -selection clipboard >/dev/null 2>&1
  e2e_until "our own text on the clipboard" e2e_clipboard_is_sentinel
}

# Waits for the program to put a text on the clipboard and prints it.
e2e_wait_clipboard() {
  e2e_until "a text on the clipboard" e2e_clipboard_is_new
  e2e_clipboard
}

# The accessibility bus's view of a process: see accessible_texts.py.
e2e_accessible() {
  "$E2E_PYTHON" "$E2E_DIR/accessible_texts.py" "$1"
}

# Waits until a process shows every one of the given lines on the
# accessibility bus; on failure prints what it showed last.
e2e_expect_accessible() {
  local pid=$1
  shift
  local deadline=$((SECONDS + E2E_TIMEOUT)) shown missing line
  while :; do
    missing=
    shown=$(e2e_accessible "$pid" 2>/dev/null) || shown=
    for line in "$@"; do
      grep -Fxq -- "$line" <<<"$shown" || missing+="  $line"$'\n'
    done
    [[ -z $missing ]] && return 0
    if ((SECONDS >= deadline)); then
      printf 'missing:\n%sshown:\n%s\n' "$missing" "$shown" >&2
      e2e_fail "process $pid does not show what was expected"
    fi
    sleep 0.2
  done
}
