# shellcheck shell=bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the tests that listen to the screen reader: Orca, with its
# default settings, speaking through speech-dispatcher and espeak-ng into a
# null sound device, in a private X session with openbox as the window
# manager. Everything it reads or writes (home, settings, sound and speech
# configuration, runtime folder) is private to the test and removed after it.
#
# Usage at the top of a test:  source orca_lib.sh; orca_setup "$@"
# Arguments: the varnok program, the close_window helper.
source "$(dirname "${BASH_SOURCE[0]}")/a11y_lib.sh"

# Seconds to wait for an utterance; Orca itself takes a few to start on a
# busy machine.
ORCA_TIMEOUT=20

orca_setup() {
  if [[ -z ${E2E_INSIDE:-} ]]; then
    local tool
    for tool in orca speech-dispatcher openbox xprop; do
      command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
    done
    [[ -n $(find /usr/lib -name 'sd_espeak-ng' -print -quit) ]] ||
      e2e_skip "speech-dispatcher's espeak-ng module is not installed"
    ORCA_HOME=$(mktemp -d)
    # e2e_setup runs this script again inside the session and exits with
    # its status; the private home goes after that.
    trap 'rm -rf "$ORCA_HOME"' EXIT
    export HOME=$ORCA_HOME XDG_CONFIG_HOME=$ORCA_HOME/.config \
      XDG_DATA_HOME=$ORCA_HOME/.local/share XDG_CACHE_HOME=$ORCA_HOME/.cache \
      GSETTINGS_BACKEND=memory
    mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    # Speech goes to ALSA's null device: speech-dispatcher's default
    # output, PulseAudio, hangs on a machine without sound.
    echo 'pcm.!default { type null }' >"$HOME/.asoundrc"
    cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'EOF'
AudioOutputMethod "alsa"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
EOF
  fi
  e2e_setup "$@"
  trap orca_cleanup EXIT
  ORCA_LOG=$XDG_RUNTIME_DIR/orca-debug.log
  ORCA_SPOKEN=$XDG_RUNTIME_DIR/orca-spoken.txt
  : >"$ORCA_SPOKEN"
  ORCA_MARK=0
  openbox >"$XDG_RUNTIME_DIR/openbox.log" 2>&1 &
  ORCA_PIDS=("$!")
  e2e_until "the window manager" orca_managed
  # Orca would start speech-dispatcher itself, but gives up on it when that
  # takes long on a busy machine; started here, it is there when Orca asks.
  speech-dispatcher --run-daemon --timeout 0 </dev/null >"$XDG_RUNTIME_DIR/speechd.log" 2>&1 ||
    e2e_fail "speech-dispatcher does not start"
  e2e_until "speech-dispatcher's socket" test -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock"
  "$E2E_PYTHON" "$A11Y_DIR/orca_run.py" "$ORCA_LOG" "$ORCA_SPOKEN" "$XDG_RUNTIME_DIR/orca.pid" &
  ORCA_PIDS+=("$!")
  ORCA_TIMEOUT=60 orca_wait "Orca to start" "Screen reader on."
}

orca_managed() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# Orca ignores SIGTERM. speech-dispatcher runs as a daemon, out of the
# process tree; it ends its speech modules when it ends.
orca_cleanup() {
  e2e_cleanup
  local pid file speech=()
  if [[ -f $XDG_RUNTIME_DIR/orca.pid ]]; then
    kill -KILL "$(<"$XDG_RUNTIME_DIR/orca.pid")" 2>/dev/null || true
  fi
  for file in "$XDG_RUNTIME_DIR"/speech-dispatcher/pid/*.pid; do
    [[ -f $file ]] || continue
    speech+=("$(<"$file")")
    kill -TERM "${speech[-1]}" 2>/dev/null || true
  done
  for pid in "${ORCA_PIDS[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  for pid in "${ORCA_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  local deadline=$((SECONDS + 5))
  for pid in "${speech[@]}"; do
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  done
}

# The number of utterances so far: a mark from which orca_spoken reads.
orca_mark() {
  ORCA_MARK=$(wc -l <"$ORCA_SPOKEN")
}

# The utterances since the mark, one a line.
orca_spoken() {
  tail -n +"$((ORCA_MARK + 1))" "$ORCA_SPOKEN"
}

# Waits until Orca has spoken, since the mark, the given pieces in this order
# (see orca_said.py); fails after ORCA_TIMEOUT seconds.
orca_until() {
  local deadline=$((SECONDS + ORCA_TIMEOUT))
  until "$E2E_PYTHON" "$A11Y_DIR/orca_said.py" "$ORCA_SPOKEN" "${ORCA_MARK:-0}" "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# The same, for what the test cannot go on without: ends the test.
orca_wait() {
  local what=$1
  shift
  if ! orca_until "$@"; then
    echo "Orca said since the last step:" >&2
    orca_spoken | sed 's/^/  /' >&2
    echo "the end of Orca's log:" >&2
    tail -n 15 "$ORCA_LOG" | sed 's/^/  /' >&2
    e2e_fail "gave up waiting for $what"
  fi
}

# Opens a label's menu through its "ShowMenu" action; waits while no such
# label shows.
orca_show_menu() {
  a11y_action "$1" label "$2" ShowMenu
}

# Orca's major version: 43 on Debian 12, 48 on Debian 13.
orca_major() {
  local version
  version=$(orca --version 2>/dev/null)
  version=${version##* }
  echo "${version%%.*}"
}

# Carries out one step's keys, given as words: "type:TEXT" types the text,
# "action:NAME" presses the showing button of that name through its
# accessible action, "menu:NAME" opens the menu of the showing label of that
# name through its action, and "click:NAME" presses the button of that name
# that flat review is on with Orca's own left click, KP_Divide (the rest of
# the words are the name); any other word is a key for xdotool (Tab,
# shift+Tab, Return, KP_Add...). Orca 48 clicks through the button's action;
# Orca 43 sends a mouse click instead, which does not press our buttons in
# this session, so with Orca 43 "click:" presses through the action itself.
orca_keys() {
  local words=("$@") index
  for index in "${!words[@]}"; do
    case ${words[index]} in
      type:*) xdotool type --delay 40 -- "${words[index]#type:}" ;;
      action:* | menu:* | click:*)
        local name="${words[*]:index}"
        case $name in
          click:*)
            if (($(orca_major) > 43)); then
              xdotool key KP_Divide
            else
              a11y_press "$pid" "${name#click:}"
            fi
            ;;
          action:*) a11y_press "$pid" "${name#action:}" ;;
          *) orca_show_menu "$pid" "${name#menu:}" ;;
        esac
        return
        ;;
      *) xdotool key --delay 40 "${words[index]}" ;;
    esac
  done
}

# Waits until everything Orca will say about the step so far has been said.
# Orca takes the program's events from a queue, after the keys it echoes, and
# notes each in its debug log as it handles it: when the log has not grown
# for a second and a half, the queue is empty.
orca_settle() {
  # On a loaded machine Orca works through its queue slowly: a minute.
  local size last=-1 quiet=0 deadline=$((SECONDS + 60))
  while ((quiet < 15)); do
    ((SECONDS < deadline)) || e2e_fail "Orca is still busy after a minute"
    sleep 0.1
    size=$(stat -c %s "$ORCA_LOG")
    if ((size == last)); then quiet=$((quiet + 1)); else quiet=0; fi
    last=$size
  done
}

# One step: the keys (a string of words for orca_keys), then what Orca says,
# in this order, a piece with a figure in it once only; a piece "~TEXT"
# starts a new run of pieces in order, which may be said before or amid
# those before it; a piece "!TEXT" is not said.
orca_step() {
  local keys=$1
  shift
  local wanted=() piece
  for piece in "$@"; do
    [[ $piece == '!'* ]] || wanted+=("$piece")
  done
  orca_mark
  # shellcheck disable=SC2086 # the keys are words
  orca_keys $keys
  # A piece missing shows below, with everything else that was said.
  orca_until "${wanted[@]}" || true
  orca_settle
  if ! "$E2E_PYTHON" "$A11Y_DIR/orca_said.py" --exact "$ORCA_SPOKEN" "$ORCA_MARK" "$@"; then
    echo "after: $keys; Orca said:" >&2
    orca_spoken | sed 's/^/  /' >&2
    ORCA_FAILED=1
  fi
}

# Steps as table rows: keys | piece | piece ... (blank lines and lines
# starting with # are skipped). Every row runs, and the table fails at its
# end when any row did.
orca_rows() {
  local line keys pieces=() piece
  ORCA_FAILED=0
  while IFS= read -r line; do
    [[ -z ${line//[[:space:]]/} || $line == '#'* ]] && continue
    IFS='|' read -ra pieces <<<"$line"
    for piece in "${!pieces[@]}"; do
      pieces[piece]=$(sed 's/^[[:space:]]*//; s/[[:space:]]*$//' <<<"${pieces[piece]}")
    done
    keys=${pieces[0]}
    orca_step "$keys" "${pieces[@]:1}" </dev/null
  done
  ((!ORCA_FAILED)) || e2e_fail "Orca did not say what it should (above)"
}
