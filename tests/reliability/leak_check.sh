#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Leak check of the program's typical use: runs the leak driver (the program's
# start, each panel driven by keys, clicks and menus, one error box, the way
# out) under valgrind on Qt's offscreen platform. Fails when valgrind finds
# memory definitely or indirectly lost that valgrind.supp does not put down to
# Qt or the system libraries, or an invalid access, or when the driver says a
# panel did not answer. Builds nothing.
#
#   leak_check.sh [DRIVER]      (default: build-rel, else build)
#
# The full report stays in $TMPDIR/varnok-leak-check.PID.log.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
driver=${1:-}
if [[ -z $driver ]]; then
  driver=$root/build-rel/tests/reliability/leak_driver
  [[ -x $driver ]] || driver=$root/build/tests/reliability/leak_driver
fi
[[ -x $driver ]] || { echo "missing $driver: build the leak_driver target first" >&2; exit 2; }
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 77; }

log=${TMPDIR:-/tmp}/varnok-leak-check.$$.log
# The driver's own answer first, so that a failure in it is not taken for a leak.
status=0
QT_QPA_PLATFORM=offscreen valgrind --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --num-callers=40 \
  --suppressions="$here/valgrind.supp" --gen-suppressions=all \
  --log-file="$log" "$driver" || status=$?
((status == 0)) || { echo "FAIL: the leak driver ended with $status (log: $log)" >&2; exit 1; }

summary() { grep -E "$1" "$log" | tail -n 1 | sed -E 's/^==[0-9]+== +//'; }
echo "$(summary 'definitely lost:')"
echo "$(summary 'indirectly lost:')"
echo "$(summary 'ERROR SUMMARY:')"
lost=$(grep -cE '(definitely|indirectly) lost in loss record' "$log" || true)
errors=$(summary 'ERROR SUMMARY:' | sed -E 's/ERROR SUMMARY: ([0-9]+) errors.*/\1/')
if ((lost > 0 || errors > 0)); then
  echo "FAIL: $lost leak records and $errors errors not put down to Qt or the system (log: $log)" >&2
  exit 1
fi
echo "no leaks or errors of ours"
