# shellcheck shell=bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the accessibility tests, after the end-to-end tests' lib.sh, for
# what only they need: buttons pressed the way a screen reader presses them.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
A11Y_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Does the accessible action of a process's showing control (ROLE "button"
# or "label") with this name, as a screen reader would; waits while no such
# control shows.
#   a11y_action PID ROLE NAME ACTION
a11y_action() {
  local pid=$1 role=$2 name=$3 action=$4 deadline=$((SECONDS + E2E_TIMEOUT)) status
  while :; do
    status=0
    "$E2E_PYTHON" "$A11Y_DIR/accessible_action.py" "$pid" "$role" "$name" "$action" || status=$?
    case $status in
      0) return 0 ;;
      1) ((SECONDS < deadline)) || e2e_fail "no $role \"$name\" shows" ;;
      *) e2e_fail "the $role \"$name\" offers no action $action" ;;
    esac
    sleep 0.2
  done
}

# Presses the showing button of a process with this accessible name.
a11y_press() {
  a11y_action "$1" button "$2" Press
}

# Waits until a process shows none of the given lines on the accessibility bus.
a11y_expect_gone() {
  local pid=$1
  shift
  local deadline=$((SECONDS + E2E_TIMEOUT)) shown line present
  while :; do
    present=
    shown=$(e2e_accessible "$pid" 2>/dev/null) || shown=
    for line in "$@"; do
      grep -Fxq -- "$line" <<<"$shown" && present+="  $line"$'\n'
    done
    [[ -n $shown && -z $present ]] && return 0
    if ((SECONDS >= deadline)); then
      printf 'still shown:\n%s' "$present" >&2
      e2e_fail "process $pid still shows what should be gone"
    fi
    sleep 0.2
  done
}
