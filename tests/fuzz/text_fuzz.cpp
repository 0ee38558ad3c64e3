// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every text reading and writing of the core on arbitrary texts.
// Input: byte 0 picks the settings family (bits 0-1) and the encoding (bit 2:
// UTF-16), byte 1 the currency patterns; the rest is the text. Operations that
// take two texts get the text split at its first line feed.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "errors.h"
#include "extended.h"
#include "fuzz_support.h"
#include "minutes.h"
#include "number_text.h"

namespace varnok::fuzz {
namespace {

constexpr std::u16string_view kDigits = u"0123456789";

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// TextToCurrency, with its only allowed error turned into "refused"; the
// message must name the whole text.
std::optional<Currency> ReadCurrency(std::u16string_view text, const TFormatSettings& settings) {
  try {
    return TextToCurrency(text, settings);
  } catch (const EConvertError& error) {
    VARNOK_REQUIRE(error.Message() == NotFloatMessage(text), text);
    return std::nullopt;
  }
}

Currency ReadWritten(std::u16string_view written, const TFormatSettings& settings) {
  const std::optional<Currency> value = ReadCurrency(written, settings);
  VARNOK_REQUIRE(value.has_value(), written);
  return *value;
}

std::u16string ReferenceCleanNumberText(std::u16string_view text) {
  if (text.empty()) return {};
  const char16_t last = text.back();
  const std::u16string_view rest = text.substr(0, text.size() - 1);
  const bool dropLast =
      std::u16string_view(u"0123456789.-").find(last) == std::u16string_view::npos ||
      (last == u'.' && rest.find(u'.') != std::u16string_view::npos) ||
      (last == u'-' && rest.find(u'-') != std::u16string_view::npos) ||
      (last == u'-' && text.front() != u'-');
  std::u16string result(dropLast ? rest : text);
  const std::size_t minus = result.find(u'-');
  if (minus != std::u16string::npos && minus > 0) {
    result.erase(minus, 1);
    result.insert(result.begin(), u'-');
  }
  return result;
}

// The value of a digit-only text, or empty when it exceeds the 32-bit range;
// 0 for a text with any other character.
std::optional<std::int32_t> ReferenceDigitsToInt(std::u16string_view text) {
  for (char16_t c : text) {
    if (!IsDigit(c)) return 0;
  }
  std::int64_t value = 0;
  for (char16_t c : text) {
    value = value * 10 + (c - u'0');
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

struct MinutesReading {
  std::u16string text;     // the whole-minutes text when accepted
  std::u16string refused;  // the text the integer error names, when refused
  bool accepted = true;
};

MinutesReading ReferenceNormalizeMinutesText(std::u16string_view text) {
  const std::size_t colon = text.find(u':');
  if (colon == std::u16string_view::npos) {
    const std::optional<std::int32_t> minutes = ReferenceDigitsToInt(text);
    if (!minutes) return {{}, std::u16string(text), false};
    return {Utf8ToUtf16(std::to_string(*minutes)), {}, true};
  }
  const std::u16string_view hoursPiece = text.substr(0, colon);
  const std::u16string_view minutesPiece = text.substr(colon + 1);
  if (minutesPiece.find(u':') != std::u16string_view::npos) return {u"0", {}, true};
  const std::optional<std::int32_t> hours = ReferenceDigitsToInt(hoursPiece);
  if (!hours) return {{}, std::u16string(hoursPiece), false};
  const std::optional<std::int32_t> minutes = ReferenceDigitsToInt(minutesPiece);
  if (!minutes) return {{}, std::u16string(minutesPiece), false};
  const std::int64_t total = std::int64_t{*hours} * 60 + *minutes;
  // A total past the 32-bit range is refused naming the whole text.
  if (total > std::numeric_limits<std::int32_t>::max()) return {{}, std::u16string(text), false};
  return {Utf8ToUtf16(std::to_string(total)), {}, true};
}

// The three writers of one value: each must re-read exactly as its rounding
// says, and the money text must carry the same digits as the fixed one.
void CheckWriters(Currency value, const TFormatSettings& settings) {
  const std::u16string general = GeneralText(value, settings);
  VARNOK_REQUIRE(ReadWritten(general, settings) == value, general);
  const std::size_t separator = general.find(settings.DecimalSeparator);
  VARNOK_REQUIRE(separator == std::u16string::npos ||
                     (general.size() - separator - 1 <= 4 && general.back() != u'0'),
                 general);

  const Extended cents = std::nearbyint(std::fabs(static_cast<Extended>(value)) / 100);
  const Currency expected = static_cast<Currency>(cents) * 100 * (value < 0 ? -1 : 1);
  const std::u16string fixed = FixedText(value, settings);
  VARNOK_REQUIRE(ReadWritten(fixed, settings) == expected, fixed);
  VARNOK_REQUIRE((fixed.front() == u'-') == (expected < 0), fixed);
  VARNOK_REQUIRE(fixed.size() >= 4 && fixed[fixed.size() - 3] == settings.DecimalSeparator &&
                     fixed.find_first_not_of(kDigits, fixed.size() - 2) == std::u16string::npos,
                 fixed);

  const std::u16string money = MoneyText(value, settings);
  std::u16string moneyDigits;
  std::u16string fixedDigits;
  for (char16_t c : money) {
    if (IsDigit(c)) moneyDigits.push_back(c);
  }
  for (char16_t c : fixed) {
    if (IsDigit(c)) fixedDigits.push_back(c);
  }
  VARNOK_REQUIRE(moneyDigits == fixedDigits, money);
  VARNOK_REQUIRE(money.find(settings.CurrencyString) != std::u16string::npos, money);
  const bool negativeMark = money.find_first_of(u"-(") != std::u16string::npos;
  VARNOK_REQUIRE(negativeMark == (expected < 0), money);
  if (settings.ThousandSeparator != u'\0') {
    const std::size_t groups = std::count(money.begin(), money.end(), settings.ThousandSeparator);
    VARNOK_REQUIRE(groups == (fixedDigits.size() - 3) / 3, money);
  }
}

// A general float text: at most 15 significant digits, fixed notation exactly
// for magnitudes from 0.0001 to below 1E15, and reading back within half a
// unit of its fifteenth digit.
void CheckGeneralFloatText(Extended value, std::u16string_view text,
                           const TFormatSettings& settings) {
  if (value == 0) {
    VARNOK_REQUIRE(text == u"0", text);
    return;
  }
  VARNOK_REQUIRE(
      text.find_first_not_of(u"0123456789-E" + std::u16string(1, settings.DecimalSeparator)) ==
          std::u16string_view::npos,
      text);
  const std::u16string_view mantissa = text.substr(0, text.find(u'E'));
  const std::size_t first = mantissa.find_first_of(u"123456789");
  std::size_t significant = 0;
  for (std::size_t i = first; i != std::u16string_view::npos && i < mantissa.size(); ++i) {
    if (IsDigit(mantissa[i])) ++significant;
  }
  VARNOK_REQUIRE(significant >= 1 && significant <= 15, text);

  const std::optional<Extended> back = TryTextToExtended(text, settings);
  VARNOK_REQUIRE(back.has_value(), text);
  VARNOK_REQUIRE((*back < 0) == (value < 0), text);
  const Extended magnitude = std::fabs(*back);
  const bool scientific = text.find(u'E') != std::u16string_view::npos;
  VARNOK_REQUIRE(scientific == (magnitude < 1e-4L || magnitude >= 1e15L), text);
  // Near and below the smallest normal extended value fewer bits are held, so
  // the reading back is not held to fifteen digits there.
  if (std::fabs(value) >= 1e-4900L) {
    VARNOK_REQUIRE(std::fabs(*back - value) <= std::fabs(value) * 6e-15L, text);
  }
}

// The shape of a text under the number grammar, worked out without any
// arithmetic: whether it is accepted, and if so how large its value is.
struct NumberShape {
  bool accepted = false;
  bool zero = true;
  long long significant = 0;  // digits of N from its first non-zero one
  long long order = 0;        // the value lies in [10^(order-1), 10^order)
};

NumberShape ReferenceShape(std::u16string_view text, char16_t decimalSeparator) {
  NumberShape shape;
  std::size_t i = 0;
  const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : u'\0'; };
  while (at(i) == u' ') ++i;
  if (at(i) == u'+' || at(i) == u'-') ++i;
  const std::size_t mantissaStart = i;
  long long digits = 0;
  long long fractionDigits = 0;
  long long firstNonZero = -1;
  const auto takeDigit = [&] {
    if (at(i) != u'0' && firstNonZero < 0) firstNonZero = digits;
    ++digits;
    ++i;
  };
  while (IsDigit(at(i))) takeDigit();
  if (i < text.size() && text[i] == decimalSeparator) {
    ++i;
    while (IsDigit(at(i))) {
      takeDigit();
      ++fractionDigits;
    }
  }
  if (i == mantissaStart) return shape;
  long long exponent = 0;
  if (at(i) == u'e' || at(i) == u'E') {
    ++i;
    const bool negative = at(i) == u'-';
    if (at(i) == u'+' || at(i) == u'-') ++i;
    while (IsDigit(at(i)) && exponent < 500) exponent = exponent * 10 + (text[i++] - u'0');
    if (negative) exponent = -exponent;
  }
  while (at(i) == u' ') ++i;
  shape.accepted = i == text.size();
  if (firstNonZero >= 0) {
    shape.zero = false;
    shape.significant = digits - firstNonZero;
    shape.order = shape.significant - fractionDigits + exponent;
  }
  return shape;
}

void CheckTextToCurrency(std::u16string_view text, const TFormatSettings& settings) {
  const std::optional<Currency> value = ReadCurrency(text, settings);
  const std::optional<Extended> extended = TryTextToExtended(text, settings);
  if (extended) {
    VARNOK_REQUIRE(std::isfinite(*extended), text);
    CheckGeneralFloatText(*extended, GeneralFloatText(*extended, settings), settings);
  }

  // Acceptance against the grammar. Whether a value fits is only pinned down
  // away from the edges of each range; N itself must fit the extended format
  // for the digit-by-digit reading to give any value.
  const NumberShape shape = ReferenceShape(text, settings.DecimalSeparator);
  if (!shape.accepted) {
    VARNOK_REQUIRE(!value && !extended, text);
    return;
  }
  if (shape.zero) {
    VARNOK_REQUIRE(value == 0 && extended == 0, text);
  } else if (shape.significant <= 4900) {
    if (shape.order <= 14) VARNOK_REQUIRE(value.has_value(), text);
    if (shape.order >= 21) VARNOK_REQUIRE(!value, text);
    if (shape.order <= 4900) VARNOK_REQUIRE(extended.has_value(), text);
    if (shape.order >= 4934) VARNOK_REQUIRE(!extended, text);
  }
  if (!value) return;
  VARNOK_REQUIRE(extended.has_value(), text);
  const Extended scaled = *extended * 10000;
  const Extended tolerance = 1 + std::fabs(static_cast<Extended>(*value)) * 0x1p-60L;
  VARNOK_REQUIRE(std::fabs(scaled - static_cast<Extended>(*value)) <= tolerance, text);

  const std::u16string padded = u"  " + std::u16string(text) + u"  ";
  VARNOK_REQUIRE(ReadCurrency(padded, settings) == value, padded);
  if (!text.empty() && (IsDigit(text.front()) || text.front() == settings.DecimalSeparator)) {
    const std::u16string negated = u"-" + std::u16string(text);
    VARNOK_REQUIRE(ReadCurrency(negated, settings) == -*value, negated);
    const std::u16string plus = u"+" + std::u16string(text);
    VARNOK_REQUIRE(ReadCurrency(plus, settings) == value, plus);
  }
  CheckWriters(*value, settings);
}

void CheckCleanAndField(std::u16string_view text, const TFormatSettings& settings) {
  const std::u16string cleaned = CleanNumberText(text);
  VARNOK_REQUIRE(cleaned == ReferenceCleanNumberText(text), text);

  const std::u16string fieldText = CleanNumberText(u"0" + std::u16string(text));
  const std::optional<Currency> expected = ReadCurrency(fieldText, settings);
  try {
    const Currency value = FieldTextToCurrency(text, settings);
    VARNOK_REQUIRE(expected == value, text);
  } catch (const EConvertError& error) {
    VARNOK_REQUIRE(!expected && error.Message() == NotFloatMessage(fieldText), text);
  }
}

void CheckMinutes(std::u16string_view text, const TFormatSettings& settings) {
  const std::optional<std::int32_t> expectedInt = ReferenceDigitsToInt(text);
  try {
    VARNOK_REQUIRE(expectedInt == DigitsToInt(text), text);
  } catch (const EConvertError& error) {
    VARNOK_REQUIRE(!expectedInt && error.Message() == NotIntegerMessage(text), text);
  }

  const MinutesReading expected = ReferenceNormalizeMinutesText(text);
  std::optional<std::u16string> minutes;
  try {
    minutes = NormalizeMinutesText(text);
  } catch (const EConvertError& error) {
    VARNOK_REQUIRE(!expected.accepted && error.Message() == NotIntegerMessage(expected.refused),
                   text);
  }
  if (minutes) {
    VARNOK_REQUIRE(expected.accepted && *minutes == expected.text, text);
    VARNOK_REQUIRE(NormalizeMinutesText(*minutes) == *minutes, *minutes);
    const std::int64_t whole = std::stoll(Utf16ToUtf8(*minutes));
    const std::u16string hours = HoursFractionText(*minutes, settings);
    // m / 60 to four decimals is m * 500 / 3 to the nearest integer, and
    // m * 500 / 3 never lies halfway between two integers.
    VARNOK_REQUIRE(hours == GeneralText((whole * 500 + 1) / 3, settings), hours);
  }

  // HoursFractionText on any text: "0" + text read to four decimals, times the
  // double nearest to 1/60 in extended arithmetic, rounded half to even.
  const std::u16string withZero = u"0" + std::u16string(text);
  const std::optional<Currency> read = ReadCurrency(withZero, settings);
  try {
    const std::u16string hours = HoursFractionText(text, settings);
    VARNOK_REQUIRE(read.has_value(), text);
    const Extended sixtieth = std::bit_cast<double>(std::uint64_t{0x3F91111111111111});
    const Extended product = static_cast<Extended>(*read) * sixtieth;
    const Currency fraction = static_cast<Currency>(std::nearbyint(product));
    VARNOK_REQUIRE(hours == GeneralText(fraction, settings), hours);
  } catch (const EConvertError& error) {
    VARNOK_REQUIRE(!read && error.Message() == NotFloatMessage(withZero), text);
  }
}

// Reads one fill-down text as ItemsTotalMinutesText must; nullopt with the
// error kept when refused.
std::optional<double> ReadFillDown(std::u16string_view text, const TFormatSettings& settings,
                                   std::u16string& refusal, bool& overflow) {
  try {
    return FillDownValue(text, settings);
  } catch (const EOverflow&) {
    overflow = true;
  } catch (const EConvertError& error) {
    refusal = error.Message();
    VARNOK_REQUIRE(refusal == NotFloatMessage(u"0" + std::u16string(text)), text);
  }
  return std::nullopt;
}

void CheckItemsTotal(std::u16string_view quantityText, std::u16string_view minutesText,
                     const TFormatSettings& settings) {
  std::u16string refusal;
  bool overflow = false;
  std::optional<double> quantity = ReadFillDown(quantityText, settings, refusal, overflow);
  std::optional<double> minutes;
  if (quantity) minutes = ReadFillDown(minutesText, settings, refusal, overflow);
  try {
    const std::u16string total = ItemsTotalMinutesText(quantityText, minutesText, settings);
    VARNOK_REQUIRE(quantity && minutes, total);
    const Extended product = static_cast<Extended>(*quantity) * static_cast<Extended>(*minutes);
    VARNOK_REQUIRE(total == GeneralFloatText(product, settings), total);
    CheckGeneralFloatText(product, total, settings);
    // The window hands the total to the minutes normaliser next: a fraction or
    // an exponent must count as no minutes there.
    try {
      const std::u16string normalized = NormalizeMinutesText(total);
      if (total.find_first_not_of(kDigits) != std::u16string::npos) {
        VARNOK_REQUIRE(normalized == u"0", total);
      }
    } catch (const EConvertError&) {
      VARNOK_REQUIRE(total.find_first_not_of(kDigits) == std::u16string::npos, total);
    }
  } catch (const EOverflow&) {
    VARNOK_REQUIRE(overflow, quantityText);
  } catch (const EConvertError& error) {
    VARNOK_REQUIRE(!overflow && error.Message() == refusal, quantityText);
  }
}

}  // namespace
}  // namespace varnok::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnok::fuzz::EnableFloatingPointTraps();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  using namespace varnok::fuzz;
  if (size < 2) return 0;
  const TFormatSettings settings = SettingsFromBytes(data[0], data[1]);
  const std::u16string text = TextFromBytes(data + 2, size - 2, (data[0] & 4) != 0);

  CheckTextToCurrency(text, settings);
  CheckCleanAndField(text, settings);
  CheckMinutes(text, settings);
  const std::vector<std::u16string> halves = SplitLines(text, 2);
  CheckItemsTotal(halves[0], halves[1], settings);

  // The payload's first eight bytes as a stored integer reach the values no
  // short text does, such as the most negative one.
  if (size >= 10) {
    Currency raw;
    std::memcpy(&raw, data + 2, sizeof raw);
    CheckWriters(raw, settings);
  }
  return 0;
}
