// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Reading number texts into stored integers and writing them back in the
// forms the window shows, all under explicit number settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "extended.h"

namespace varnok {

// The user's regional number settings. Passed to every operation that reads
// or writes a number text; nothing in the core reads the locale.
struct TFormatSettings {
  char16_t DecimalSeparator = u'.';
  char16_t ThousandSeparator = u',';  // u'\0': no separator
  std::u16string CurrencyString = u"$";
  int CurrencyFormat = 0;  // 0..3, larger counts as 3
  int NegCurrFormat = 1;   // 0..15, larger counts as 15
};

// Reads a number text to four decimals, rounding half to even: blanks, an
// optional sign, digits with an optional DecimalSeparator, an optional
// exponent, blanks. Raises EConvertError "'%s' is not a valid floating point
// value" with the whole text for anything else or a value outside the
// Currency range. Linear in the text's length.
Currency TextToCurrency(std::u16string_view text, const TFormatSettings& settings);

// The same text rules, read as an unrounded extended value (the exponent is
// not shifted by four decimals). Empty when the text is refused or its value
// does not fit the extended format. Never throws.
std::optional<Extended> TryTextToExtended(std::u16string_view text,
                                          const TFormatSettings& settings);

// Repairs a typed number by looking at its last character only; see the
// table in the tests. Never fails.
std::u16string CleanNumberText(std::u16string_view text);

// How a price field is read: TextToCurrency(CleanNumberText("0" + text)), so
// an empty field reads as 0. Raises EConvertError naming the cleaned text.
Currency FieldTextToCurrency(std::u16string_view text, const TFormatSettings& settings);

// Shortest plain form: no thousands separator, no trailing zeros.
std::u16string GeneralText(Currency value, const TFormatSettings& settings);

// Exactly two decimals, cents rounded half to even; no thousands separator.
std::u16string FixedText(Currency value, const TFormatSettings& settings);

// Two decimals with grouping and the currency symbol placed by
// CurrencyFormat / NegCurrFormat.
std::u16string MoneyText(Currency value, const TFormatSettings& settings);

}  // namespace varnok
