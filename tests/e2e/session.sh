# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the desktop tests, which run the program in a real desktop
# session instead of lib.sh's bare X server: with a window manager that draws
# frames, places windows and prevents focus stealing. Every session is
# private: its own runtime folder, session bus, configuration and display.
#
# Usage at the top of a test:  source session.sh; session_setup "$@"
# Arguments: the session, the varnok program, the close_window helper.
# Sessions:
#   mutter  GNOME's compositor, headless, as a Wayland session with Xwayland,
#           as on a GNOME desktop: XDG_SESSION_TYPE=wayland, both
#           WAYLAND_DISPLAY and DISPLAY set, Qt's Wayland plugin at hand.
#   xfwm4   Xfce's window manager on Xvfb, an X11 session, with its
#           focus-stealing prevention turned on.
#   kwin    KDE Plasma's compositor, headless, as a Wayland session with
#           Xwayland and its Breeze window decoration, as on a Plasma desktop.
# SESSION_KEEPS_MINIMISED is 1 where activating one window leaves the others
# that session_minimise minimised as they are.
# None sets QT_QPA_PLATFORM: the program chooses.

source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

SESSION_PIDS=()

session_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || e2e_skip "$tool is not installed"
  done
}

session_setup() {
  [[ $# -eq 3 ]] || e2e_fail "usage: $0 mutter|xfwm4|kwin VARNOK CLOSE_WINDOW"
  SESSION=$1
  if [[ -z ${E2E_INSIDE:-} ]]; then
    session_tools dbus-run-session dbus-send xdotool xprop xwininfo wmctrl
    e2e_python >/dev/null || e2e_skip "python3-pyatspi is not installed"
    local run=()
    case $SESSION in
      mutter | kwin)
        if [[ $SESSION == mutter ]]; then
          session_tools mutter Xwayland
        else
          session_tools kwin_wayland kwin_wayland_wrapper Xwayland
          # Without it KWin draws no frame, and centring would have none to count.
          [[ -n $(find /usr/lib -path '*/plugins/org.kde.kdecoration[0-9]/*breeze*.so' \
            -print -quit) ]] || e2e_skip "KWin's Breeze decoration is not installed (kwin-style-breeze)"
        fi
        [[ -n $(find /usr/lib -path '*/qt6/plugins/platforms/libqwayland*' -print -quit) ]] ||
          e2e_skip "Qt's Wayland plugin is not installed (qt6-wayland)"
        # Xwayland puts its socket there; only root may make the folder.
        if [[ ! -d /tmp/.X11-unix ]]; then
          mkdir -m 1777 /tmp/.X11-unix 2>/dev/null || e2e_skip "/tmp/.X11-unix is missing"
        fi
        [[ $(stat -c %a /tmp/.X11-unix) == 1777 ]] || e2e_skip "/tmp/.X11-unix is not mode 1777"
        ;;
      xfwm4)
        session_tools xfwm4 xfconf-query xvfb-run xauth
        run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
        ;;
      *) e2e_fail "unknown session $SESSION" ;;
    esac
    local runtime status=0
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    # The buses and services started below take their folders from the
    # environment they start in; none may touch the user's own settings.
    E2E_INSIDE=1 XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$runtime/config \
      XDG_CACHE_HOME=$runtime/cache XDG_DATA_HOME=$runtime/data GSETTINGS_BACKEND=memory \
      "${run[@]}" dbus-run-session -- bash "$0" "$@" || status=$?
    rm -rf "$runtime"
    exit "$status"
  fi

  VARNOK=$2
  CLOSE_WINDOW=$3
  E2E_PYTHON=$(e2e_python)
  trap session_cleanup EXIT
  export LC_ALL=C.UTF-8 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_QPA_PLATFORMTHEME \
    QT_STYLE_OVERRIDE WAYLAND_DISPLAY
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress >/dev/null || e2e_fail "the accessibility bus does not start"
  case $SESSION in
    mutter) session_start_mutter ;;
    xfwm4) session_start_xfwm4 ;;
    kwin) session_start_kwin ;;
  esac
  e2e_until "the window manager" session_managed
}

session_cleanup() {
  e2e_cleanup
  local pid
  for pid in "${SESSION_PIDS[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  for pid in "${SESSION_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}

session_log_names_display() {
  grep -q 'Using public X11 display :[0-9]*' "$SESSION_LOG"
}

session_start_mutter() {
  SESSION_LOG=$XDG_RUNTIME_DIR/mutter.log
  SESSION_KEEPS_MINIMISED=0
  export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
  XDG_SESSION_TYPE=wayland mutter --headless --wayland --virtual-monitor 1024x768 \
    --wayland-display "varnok-wl-$$" >"$SESSION_LOG" 2>&1 &
  SESSION_PIDS+=("$!")
  e2e_until "mutter to name its X display" session_log_names_display
  DISPLAY=$(grep -o 'Using public X11 display :[0-9]*' "$SESSION_LOG" | grep -o ':[0-9]*$')
  local authority
  for authority in "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.*; do :; done
  [[ -f $authority ]] || e2e_fail "mutter left no X authority in $XDG_RUNTIME_DIR"
  export DISPLAY XAUTHORITY=$authority WAYLAND_DISPLAY=varnok-wl-$$
}

session_start_xfwm4() {
  SESSION_LOG=$XDG_RUNTIME_DIR/xfwm4.log
  SESSION_KEEPS_MINIMISED=1
  export XDG_SESSION_TYPE=x11 XDG_CURRENT_DESKTOP=XFCE
  # Off by default in xfwm4, on in GNOME and KDE.
  xfconf-query -c xfwm4 -p /general/prevent_focus_stealing -n -t bool -s true ||
    e2e_fail "cannot turn on xfwm4's focus-stealing prevention"
  xfwm4 --compositor=off >"$SESSION_LOG" 2>&1 &
  SESSION_PIDS+=("$!")
}

session_start_kwin() {
  SESSION_LOG=$XDG_RUNTIME_DIR/kwin.log
  SESSION_KEEPS_MINIMISED=1
  export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
  # kwin_wayland carries a file capability (cap_sys_resource in KWin 5.27,
  # cap_sys_nice in 6.3) that a container's bounding set may lack, and the
  # kernel then refuses to start it ("Operation not permitted"). A plain copy
  # starts; the wrapper, which starts KWin by name, finds it first on the PATH.
  local bin=$XDG_RUNTIME_DIR/bin
  mkdir "$bin"
  cp "$(command -v kwin_wayland)" "$bin/"
  # KWin starts the programs it is given with the session's DISPLAY,
  # XAUTHORITY and WAYLAND_DISPLAY: the wrapper takes the first free X display
  # and gives Xwayland an authority file of its own. This one writes them down.
  cat >"$bin/session-environment" <<'SCRIPT'
#!/bin/sh
env | grep -E '^(DISPLAY|XAUTHORITY|WAYLAND_DISPLAY)=' >"$XDG_RUNTIME_DIR/kwin.env.new" &&
  mv "$XDG_RUNTIME_DIR/kwin.env.new" "$XDG_RUNTIME_DIR/kwin.env"
SCRIPT
  chmod +x "$bin/session-environment"
  # No screen locker, global shortcuts or activities where this build has
  # them: each option exists only in builds with that part.
  local options=(--virtual --xwayland --width 1280 --height 1024) option help
  help=$("$bin/kwin_wayland" --help 2>/dev/null) || true
  for option in --no-lockscreen --no-global-shortcuts --no-kactivities; do
    if [[ $help == *"$option"* ]]; then options+=("$option"); fi
  done
  PATH=$bin:$PATH kwin_wayland_wrapper "${options[@]}" "$bin/session-environment" \
    >"$SESSION_LOG" 2>&1 &
  local kwin=$!
  SESSION_PIDS+=("$kwin")
  local deadline=$((SECONDS + E2E_TIMEOUT))
  until [[ -s $XDG_RUNTIME_DIR/kwin.env ]]; do
    kill -0 "$kwin" 2>/dev/null && ((SECONDS < deadline)) ||
      e2e_fail "KWin did not start its X server: $(tail -n 20 "$SESSION_LOG")"
    sleep 0.1
  done
  set -a
  source "$XDG_RUNTIME_DIR/kwin.env"
  set +a
  [[ -n ${DISPLAY:-} && -n ${WAYLAND_DISPLAY:-} ]] ||
    e2e_fail "KWin named no displays: $(cat "$XDG_RUNTIME_DIR/kwin.env")"
}

# Minimises a window as the session's user can. mutter and xfwm4 offer no
# minimise for a window without a minimise button, but minimise it with all
# others when the desktop is shown; KWin offers minimise on every window, and
# its show desktop only hides the windows, leaving them in their normal state.
session_minimise() {
  case $SESSION in
    kwin) xdotool windowminimize "$1" ;;
    *) wmctrl -k on ;;
  esac
}

# The work area of the screen, as "left top width height": where the window
# manager publishes none (KWin in a Wayland session), the whole screen.
# Read whole rather than through head: under pipefail, a writer cut short by
# head's exit fails the assignment, and set -e ends a process substitution
# with nothing said.
session_work_area() {
  local values
  mapfile -t values < <(session_property root _NET_WORKAREA)
  if ((${#values[@]} >= 4)); then
    echo "${values[@]:0:4}"
  else
    echo "0 0 $(xdotool getdisplaygeometry)"
  fi
}

# A window manager has announced itself on the root window.
session_managed() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

# The values, in decimal, of a window's property (of the root window for
# "root"): window ids, cardinals; nothing when it is not set.
session_property() {
  local target=(-id "$1") line value
  [[ $1 == root ]] && target=(-root)
  line=$(xprop "${target[@]}" "$2" 2>/dev/null) || return 0
  line=${line%%$'\n'*}
  [[ $line == *[=#]* ]] || return 0
  for value in $(sed 's/^[^=#]*[=#]//; s/,/ /g' <<<"$line"); do echo $((value)); done
}
