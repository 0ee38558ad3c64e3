#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The window's text-fit test (tests/window/app/textfit_test.cpp) on Qt's
# windows platform under Wine, at one display scale set as Windows users set
# it: the DPI setting (LogPixels), in a Wine prefix of its own on a private
# X server, so that DirectWrite measures the text as it does for the program.
# Usage: text_fit_test.sh TEXTFIT_TEST_EXE PERCENT   (PERCENT: 100, 150, 200...)
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=lib.sh
source "$(dirname "$0")/lib.sh"
wine_setup "$@"
[[ $# -eq 2 ]] || e2e_fail "usage: $0 TEXTFIT_TEST_EXE PERCENT"
exe=$1
percent=$2

wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d $((96 * percent / 100)) /f \
  >/dev/null 2>&1 || e2e_fail "cannot set the DPI"
# Every process reads the setting when it starts; the server keeps it on disk.
wineserver --wait
# Qt Test writes to a console only where it finds one, which Wine's programs
# have not here: its report goes to a file, shown afterwards.
report=$(mktemp)
status=0
wine "$exe" -scale "$percent" -o "$(winepath -w "$report"),txt" || status=$?
cat "$report"
rm -f "$report"
exit "$status"
