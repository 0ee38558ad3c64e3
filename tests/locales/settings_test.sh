#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What the program reads from each locale, and the money texts it writes with
# it, compared with what the locale's own data says.
# Usage: settings_test.sh PRINT_SETTINGS
set -euo pipefail
source "$(dirname "$0")/locales.sh"
[[ $# -eq 1 ]] || { echo "usage: $0 PRINT_SETTINGS" >&2; exit 1; }
print_settings=$1
# The tables' \u escapes and the comparison need a UTF-8 shell, whatever
# the caller's locale.
export LC_ALL=C.UTF-8

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
locales_build "$dir"

failed=0
for locale in $(locales_names); do
  locales_lookup "$LOCALES_READ" "$locale"
  read_row=("${ROW[@]}")
  locales_lookup "$LOCALES_MONEY" "$locale"
  expected=$(printf '%s\n' \
    "monetary $locale" \
    "decimal ${read_row[1]}" \
    "thousands ${read_row[2]}" \
    "currency ${read_row[3]}" \
    "CurrencyFormat ${read_row[4]}" \
    "NegCurrFormat ${read_row[5]}" \
    "positive ${ROW[1]}" \
    "negative ${ROW[2]}")
  shown=$(LC_ALL="$locale" LOCPATH="$dir" "$print_settings")
  if [[ $shown == "$expected" ]]; then
    echo "ok   $locale"
  else
    echo "FAIL $locale ($(printf '%s' "${read_row[6]}")):"
    diff <(echo "$expected") <(echo "$shown") | sed 's/^/     /' || true
    failed=1
  fi
done
exit "$failed"
