// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "minutes.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "errors.h"

namespace varnok {
namespace {

// Turns typed working times and quantities into number texts for display. Two readings of a text
// run side by side: a strict whole-number one for minutes and h:m times, and the floating one from
// number_text for hours fractions and item totals, which puts a "0" before the text first. Results
// go back out through DecimalText, GeneralText or GeneralFloatText. No state is kept between
// calls, and a text or value that is refused leaves as an exception before any result is returned.
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

std::u16string DecimalText(std::int64_t value) {
  std::u16string out;
  for (const char c : std::to_string(value)) out += static_cast<char16_t>(c);
  return out;
}

// The leading zero makes an empty field read as 0 and ".5" as 0.5. It also means a signed text is
// refused, because "-5" becomes "0-5" and a sign is accepted only ahead of the digits.
std::u16string WithLeadingZero(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 1);
  out += u'0';
  out += text;
  return out;
}

// The double nearest to 1/60; it lies just below it.
const Extended kSixtieth = std::bit_cast<double>(std::uint64_t{0x3F91111111111111});

// Half-way between the largest double and 2^1024: from here on a value
// rounds to infinity (the tie goes to the even 2^1024).
constexpr Extended kDoubleOverflow = 0x1.fffffffffffff8p+1023L;

}  // namespace

std::int32_t DigitsToInt(std::u16string_view text) {
  if (!std::all_of(text.begin(), text.end(), IsDigit)) return 0;
  // Leading zeros are skipped so that the length test below counts only digits that matter;
  // "000000000090" is still 90.
  const auto first = text.find_first_not_of(u'0');
  if (first == std::u16string_view::npos) return 0;
  const std::u16string_view significant = text.substr(first);
  // Ten digits are enough for 2147483647, and at most ten keep the 64-bit sum below from
  // overflowing. The exact limit is tested after the loop.
  if (significant.size() > 10) throw EConvertError::NotInteger(text);
  std::int64_t value = 0;
  for (const char16_t c : significant) value = value * 10 + (c - u'0');
  if (value > std::numeric_limits<std::int32_t>::max()) throw EConvertError::NotInteger(text);
  return static_cast<std::int32_t>(value);
}

std::u16string NormalizeMinutesText(std::u16string_view text) {
  if (text.empty() || text == u":") return u"0";
  const auto colon = text.find(u':');
  if (colon == std::u16string_view::npos) return DecimalText(DigitsToInt(text));
  // A second colon makes the whole text count as "0", so "1:2:3" is not read as hours, minutes and
  // seconds.
  if (text.find(u':', colon + 1) != std::u16string_view::npos) return u"0";
  // An empty piece counts as 0: ":30" gives 30 and "2:" gives 120. Minutes may exceed 59, so
  // "1:90" gives 150.
  const std::int64_t hours = DigitsToInt(text.substr(0, colon));
  const std::int64_t minutes = DigitsToInt(text.substr(colon + 1));
  // Both pieces fit 32 bits, so this 64-bit sum cannot overflow before its range is tested.
  const std::int64_t total = hours * 60 + minutes;
  // Whole minutes are a 32-bit count; a longer time is refused as a whole.
  if (total > std::numeric_limits<std::int32_t>::max()) throw EConvertError::NotInteger(text);
  return DecimalText(total);
}

std::u16string HoursFractionText(std::u16string_view minutesText, const TFormatSettings& settings) {
  // The stored integer is minutes times 10000, so a sixtieth of it is already hours in stored
  // form: "90" is 900000, which becomes 15000 and is written as 1.5. Since kSixtieth lies below
  // 1/60, a product that would be an exact half falls just under it.
  const Currency minutes = TextToCurrency(WithLeadingZero(minutesText), settings);
  return GeneralText(Round(static_cast<Extended>(minutes) * kSixtieth), settings);
}

double FillDownValue(std::u16string_view text, const TFormatSettings& settings) {
  const std::u16string withZero = WithLeadingZero(text);
  const auto value = TryTextToExtended(withZero, settings);
  if (!value) throw EConvertError::NotFloat(withZero);
  // This must come before the cast, because a value that rounds past the largest double has no
  // finite result.
  if (std::fabs(*value) >= kDoubleOverflow) throw EOverflow();
  return static_cast<double>(*value);
}

std::u16string ItemsTotalMinutesText(std::u16string_view quantityText,
                                     std::u16string_view minutesText,
                                     const TFormatSettings& settings) {
  // Quantity is read first, so when both texts are bad the error names the quantity.
  const double quantity = FillDownValue(quantityText, settings);
  const double minutes = FillDownValue(minutesText, settings);
  // The product stays extended: it is not rounded to a double before it is written.
  return GeneralFloatText(static_cast<Extended>(quantity) * static_cast<Extended>(minutes),
                          settings);
}

std::u16string GeneralFloatText(Extended value, const TFormatSettings& settings) {
  if (value == 0) return u"0";
  // 18 significant digits, correctly rounded, as d.ddd...e±x.
  char buffer[64];
  // The magnitude alone is printed; the sign is put back when the output is built.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                    std::chars_format::scientific, 17);
  const std::string_view printed(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const auto e = printed.find('e');
  // 18 digits around the point; the point itself may be any character.
  std::string digits;
  digits.reserve(18);
  for (const char c : printed.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  int exponent = 0;
  // from_chars takes a minus but not a plus, so a plus is stepped over.
  std::from_chars(printed.data() + e + 1 + (printed[e + 1] == '+'), printed.data() + printed.size(),
                  exponent);

  // Then to 15 digits, a sixteenth digit of 5 or more rounding up in magnitude.
  const bool up = digits.size() > 15 && digits[15] >= '5';
  // This drops the sixteenth digit, so the decision to round up has to be made before it.
  digits.resize(15, '0');
  if (up) {
    auto i = digits.rbegin();
    while (i != digits.rend() && *i == '9') *i++ = '0';
    if (i != digits.rend()) {
      ++*i;
    } else {
      // All fifteen digits were nines and are now zeros. 999999999999999.5 becomes a 1 followed by
      // fourteen zeros with the exponent one higher, and so is written as "1E15".
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // The value is 0.d1d2... times 10^point.
  const int point = exponent + 1;
  const auto count = static_cast<int>(digits.size());
  std::u16string out;
  if (value < 0) out += u'-';
  auto append = [&out](std::string_view ascii) {
    for (const char c : ascii) out += static_cast<char16_t>(c);
  };
  // For 0.0001 point is -3, which writes three zeros after the separator and then the 1. For
  // 0.000015 it is -4, which goes to the scientific form as "1.5E-5".
  if (point >= -3 && point <= 15) {
    if (point <= 0) {
      out += u'0';
      out += settings.DecimalSeparator;
      append(std::string(static_cast<std::size_t>(-point), '0'));
      append(digits);
    } else {
      // Trailing zeros were stripped, so there may be fewer digits than places before the
      // separator: 1500 is "15" with point 4 and gets two zeros back, while 12.5 is "125" with
      // point 2 and is split after the 12.
      append(digits.substr(0, std::min(point, count)));
      if (point > count) append(std::string(static_cast<std::size_t>(point - count), '0'));
      if (point < count) {
        out += settings.DecimalSeparator;
        append(std::string_view(digits).substr(static_cast<std::size_t>(point)));
      }
    }
  } else {
    append(digits.substr(0, 1));
    if (count > 1) {
      out += settings.DecimalSeparator;
      append(std::string_view(digits).substr(1));
    }
    out += u'E';
    if (point - 1 < 0) out += u'-';
    append(std::to_string(std::abs(point - 1)));
  }
  return out;
}

}  // namespace varnok
