// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The user's regional number settings, read from the system once at start.
#pragma once

#include "number_text.h"

namespace varnok {

// Where a locale puts the currency symbol, the minus sign and the spaces of a
// money amount, with the meanings the C library's lconv gives these fields.
struct LconvCurrencyLayout {
  int p_cs_precedes = 1;
  int p_sep_by_space = 0;
  int n_cs_precedes = 1;
  int n_sep_by_space = 0;
  int n_sign_posn = 1;
};

struct CurrencyPatterns {
  int CurrencyFormat = 0;
  int NegCurrFormat = 1;
};

// The MoneyText patterns that write amounts as the layout describes. A layout
// with a space that no pattern has gets the pattern with the same order and no
// space. Values outside lconv's ranges (CHAR_MAX: not given) count as the
// symbol first, no space, sign first. Never throws.
CurrencyPatterns PatternsFromLconv(const LconvCurrencyLayout& layout);

// The settings of the user's locale (the environment's on Linux, which this
// makes the process's C locale; the user default on Windows). A locale
// without a currency symbol, such as C, gives the default TFormatSettings. A
// separator that is empty or not a single UTF-16 unit becomes '.' for the
// decimal and none for thousands. Never throws.
TFormatSettings SystemFormatSettings();

}  // namespace varnok
