# shellcheck shell=bash
# SPDX-FileCopyrightText: The Varnok developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the locale tests: the locales they run in, what each one's own
# data (/usr/share/i18n/locales/xx_XX, LC_NUMERIC and LC_MONETARY) says the
# program must read and show, and how the locales are built without root.
#
# Texts go through printf %b, so \u202f stands for U+202F.

# What the program reads. Separators are code points; the patterns are the
# MoneyText numbers (CurrencyFormat 0 SN, 2 S N, 3 N S; NegCurrFormat 1 -SN,
# 2 S-N, 8 -N S, 12 S -N).
# locale      | decimal| thousands| symbol | Cur | Neg | why
LOCALES_READ=$(
  cat <<'EOF'
en_NZ.UTF-8   | U+002E | U+002C | $       | 0 | 1  | cs_precedes 1, sep_by_space 0: $N; n_sign_posn 1 puts "-" before all
en_US.UTF-8   | U+002E | U+002C | $       | 0 | 1  | as en_NZ; its int_*_sep_by_space 1 is for the "USD " form only
de_DE.UTF-8   | U+002C | U+002E | €       | 3 | 8  | cs_precedes 0, sep_by_space 1: N €; n_sign_posn 1: -N €
fr_FR.UTF-8   | U+002C | U+202F | €       | 3 | 8  | as de_DE, but mon_thousands_sep is the narrow no-break space U+202F
nl_NL.UTF-8   | U+002C | U+002E | €       | 2 | 12 | cs_precedes 1, p_sep_by_space 1: € N; n_sign_posn 4 + n_sep_by_space 2: € -N
ja_JP.UTF-8   | U+002E | U+002C | \uffe5  | 0 | 2  | the fullwidth yen sign first, no space; n_sign_posn 4 puts "-" right after it
EOF
)

# What MoneyText writes with those settings: 1234567.891 and its negative.
# frac_digits 0 (ja_JP) does not count: money texts always have two decimals.
# locale      | positive            | negative
LOCALES_MONEY=$(
  cat <<'EOF'
en_NZ.UTF-8   | $1,234,567.89                  | -$1,234,567.89
en_US.UTF-8   | $1,234,567.89                  | -$1,234,567.89
de_DE.UTF-8   | 1.234.567,89 €                 | -1.234.567,89 €
fr_FR.UTF-8   | 1\u202f234\u202f567,89 €       | -1\u202f234\u202f567,89 €
nl_NL.UTF-8   | € 1.234.567,89                 | € -1.234.567,89
ja_JP.UTF-8   | \uffe51,234,567.89             | \uffe5-1,234,567.89
EOF
)

# Splits a table row at "|" into the array ROW, each cell trimmed and its
# \u escapes expanded.
locales_row() {
  local cell cells
  ROW=()
  IFS='|' read -ra cells <<<"$1"
  for cell in "${cells[@]}"; do
    cell=${cell#"${cell%%[![:space:]]*}"}
    cell=${cell%"${cell##*[![:space:]]}"}
    ROW+=("$(printf '%b' "$cell")")
  done
}

# The row of one locale in a table, split into ROW.
locales_lookup() {
  local table=$1 locale=$2 line
  while IFS= read -r line; do
    if [[ $line == "$locale "* ]]; then
      locales_row "$line"
      return 0
    fi
  done <<<"$table"
  echo "FAIL: no row for $locale" >&2
  exit 1
}

# The locales of the tables, in order.
locales_names() {
  local line
  while IFS= read -r line; do echo "${line%% *}"; done <<<"$LOCALES_READ"
}

# Builds every locale of the tables into the folder $1, for LOCPATH: the
# system's own locales are left alone and no root is needed.
locales_build() {
  local dir=$1 locale pids=()
  command -v localedef >/dev/null || {
    echo "SKIPPED: localedef is not installed" >&2
    exit 77
  }
  mkdir -p "$dir"
  for locale in $(locales_names); do
    localedef -i "${locale%%.*}" -f UTF-8 "$dir/$locale" >"$dir/$locale.log" 2>&1 &
    pids+=($!)
  done
  # localedef's status also counts warnings; whether it made the locale is
  # judged by its files.
  for locale in "${pids[@]}"; do wait "$locale" || true; done
  for locale in $(locales_names); do
    [[ -f $dir/$locale/LC_MONETARY && -f $dir/$locale/LC_NUMERIC ]] || {
      cat "$dir/$locale.log" >&2
      echo "FAIL: localedef did not build $locale" >&2
      exit 1
    }
  done
}
