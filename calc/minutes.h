// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Turning typed working times into whole minutes and hours fractions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "extended.h"
#include "number_text.h"

namespace varnok {

// The decimal value of a text made only of ASCII digits (empty counts as 0);
// 0 for any other text. Raises EConvertError "'%s' is not a valid integer
// value" for a digit-only text above 2147483647.
std::int32_t DigitsToInt(std::u16string_view text);

// "m" or "h:m" typed text to a whole-minutes text; anything else gives "0".
// Raises DigitsToInt's error for a piece, or for the whole text when
// h * 60 + m exceeds 2147483647.
std::u16string NormalizeMinutesText(std::u16string_view text);

// A whole-minutes text to its hours fraction, four decimals at most.
// Raises EConvertError when "0" + text is not a number.
std::u16string HoursFractionText(std::u16string_view minutesText, const TFormatSettings& settings);

// Quantity times minutes per item, in the general 15-digit form. Raises
// EConvertError for a refused text, EOverflow beyond the double range.
std::u16string ItemsTotalMinutesText(std::u16string_view quantityText,
                                     std::u16string_view minutesText,
                                     const TFormatSettings& settings);

// The floating reading of a fill-down field: "0" + text read as an extended
// value and rounded to a double. Raises as ItemsTotalMinutesText does.
double FillDownValue(std::u16string_view text, const TFormatSettings& settings);

// A value in the general form with 15 significant digits: fixed notation
// from 0.0001 up to below 1E15, else scientific ("1E15", "1.5E-5").
std::u16string GeneralFloatText(Extended value, const TFormatSettings& settings);

}  // namespace varnok
