# Sourced by the tests that run the Windows program under Wine on a private X
# server (no window manager) with a private Wine prefix, so that neither its
# Wine server nor its record of running copies meets another test's.
#
# Usage at the top of a test:  source lib.sh; wine_setup "$@"
# The test's arguments are passed on; they stay in "$@" for the test.

WINE_TIMEOUT=${WINE_TIMEOUT:-60}

wine_fail() {
  echo "FAIL: $*" >&2
  exit 1
}

wine_skip() {
  echo "SKIPPED: $*" >&2
  exit 77
}

wine_setup() {
  if [[ -z ${WINE_INSIDE:-} ]]; then
    local tool
    for tool in wine wineboot wineserver xvfb-run xauth xdotool xclip; do
      command -v "$tool" >/dev/null || wine_skip "$tool is not installed"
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
  wine_until "the X server" xdotool getdisplaygeometry
  wineboot --init >/dev/null 2>&1
  wineserver --wait
}

wine_cleanup() {
  wineserver -k 2>/dev/null || true
}

# Runs a command until it succeeds; fails after WINE_TIMEOUT seconds.
wine_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + WINE_TIMEOUT))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || wine_fail "gave up waiting for $what"
    sleep 0.2
  done
}

# Starts a Windows program; its process id is left in WINE_PID.
wine_start() {
  wine "$@" &
  WINE_PID=$!
}

wine_ended() {
  ! kill -0 "$1" 2>/dev/null || [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) == Z ]]
}

# Waits for a started program to end and checks its exit status.
wine_expect_exit() {
  local pid=$1 expected=$2 status=0
  wine_until "process $pid to end" wine_ended "$pid"
  wait "$pid" || status=$?
  [[ $status -eq $expected ]] || wine_fail "process $pid ended with status $status, not $expected"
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
  wine_until "a window \"$1\"" wine_has_window "$1"
  wine_windows "$1" | head -n 1
}

# The clipboard's text, exactly.
wine_clipboard() {
  local text
  text=$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null && printf x) || return 1
  printf '%s' "${text%x}"
}

WINE_SENTINEL="clipboard not written by varnok"

wine_clipboard_is() {
  local text
  text=$(wine_clipboard) && [[ $text == "$1" ]]
}

wine_clipboard_is_new() {
  local text
  text=$(wine_clipboard) && [[ $text != "$WINE_SENTINEL" ]]
}

# Puts a text on the clipboard and waits until it is there.
wine_set_clipboard() {
  printf '%s' "$1" | xclip -i -selection clipboard >/dev/null 2>&1
  wine_until "\"$1\" on the clipboard" wine_clipboard_is "$1"
}

# Runs a command that should copy a text; prints what reached the clipboard.
wine_copied() {
  wine_set_clipboard "$WINE_SENTINEL"
  "$@"
  wine_until "a text on the clipboard" wine_clipboard_is_new
  wine_clipboard
}

wine_expect_copy() {
  local expected=$1 copied
  shift
  copied=$(wine_copied "$@")
  [[ $copied == "$expected" ]] || wine_fail "copied \"$copied\", expected \"$expected\""
}
