# shellcheck shell=bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the accessibility tests, after the end-to-end tests' lib.sh, for
# what only they need: buttons pressed the way a screen reader presses them.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
A11Y_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Presses the showing button of a process with this accessible name through
# its "Press" action; waits while no such button shows.
a11y_press() {
  local pid=$1 name=$2 deadline=$((SECONDS + E2E_TIMEOUT)) status
  while :; do
    status=0
    "$E2E_PYTHON" "$A11Y_DIR/press_button.py" "$pid" "$name" || status=$?
    case $status in
      0) return 0 ;;
      1) ((SECONDS < deadline)) || e2e_fail "no button \"$name\" shows" ;;
      *) e2e_fail "the button \"$name\" cannot be pressed through its action" ;;
    esac
    sleep 0.2
  done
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
