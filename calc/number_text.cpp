// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "number_text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "errors.h"

namespace varnok {
namespace {

// Reads number texts under explicit settings and writes stored integers, which hold four decimals,
// back as text. Reading has two stages: ParseNumber checks the form and collects digits and a
// power of ten, then ScaleDigits combines them while watching the extended range. TextToCurrency
// and TryTextToExtended share both stages and differ in the scale they ask for and in how they
// report a refusal. The writers work on the unsigned magnitude and add the sign separately, two of
// them sharing one rounding to cents.
bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

// A number text taken apart: value = Digits * 10^Scale, negated when Negative.
struct NumberParts {
  bool Negative = false;
  Extended Digits = 0;
  // "12.5E3" is held as Digits 125 and Scale 2, that is 3 less one fraction digit.
  std::int64_t Scale = 0;  // the exponent less the count of fraction digits
};

// The text rules shared by every floating reading: blanks, sign, digits,
// separator, digits, exponent, blanks. Empty for a refused text or for digits
// that would not fit the extended format. One pass, one operation a digit.
std::optional<NumberParts> ParseNumber(std::u16string_view text, char16_t separator) {
  // N * 10 + 9 must stay finite.
  constexpr Extended kDigitsLimit = (std::numeric_limits<Extended>::max() - 9) / 10;
  NumberParts parts;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == u' ') ++i;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) parts.Negative = text[i++] == u'-';

  const std::size_t mantissaStart = i;
  auto addDigit = [&](char16_t c) {
    // Tested before the multiplication, so a very long run of digits is refused instead of turning
    // into infinity.
    if (parts.Digits > kDigitsLimit) return false;
    parts.Digits = parts.Digits * 10;
    parts.Digits = parts.Digits + (c - u'0');
    return true;
  };
  while (i < n && IsDigit(text[i])) {
    if (!addDigit(text[i++])) return std::nullopt;
  }
  std::int64_t fractionDigits = 0;
  if (i < n && text[i] == separator) {
    ++i;
    while (i < n && IsDigit(text[i])) {
      if (!addDigit(text[i++])) return std::nullopt;
      ++fractionDigits;
    }
  }
  // Neither a digit nor a separator was found. A separator alone moves i on and so passes as 0.
  if (i == mantissaStart) return std::nullopt;

  // An E with no digits after it leaves this at 0, so "5E" reads as 5.
  std::int64_t exponent = 0;
  if (i < n && (text[i] == u'E' || text[i] == u'e')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negativeExponent = text[i++] == u'-';
    // Reading stops once the magnitude reaches 500; a digit left over refuses the text below.
    while (i < n && IsDigit(text[i]) && exponent < 500)
      exponent = exponent * 10 + (text[i++] - u'0');
    if (negativeExponent) exponent = -exponent;
  }
  while (i < n && text[i] == u' ') ++i;
  // Whatever was not consumed refuses the whole text, such as a thousands separator, a second sign
  // or a blank between digits.
  if (i != n) return std::nullopt;
  parts.Scale = exponent - fractionDigits;
  return parts;
}

// Digits * 10^scale, or empty when the product leaves the extended range. A
// scale below the table's reach only makes the value tinier: it is divided
// step by step until nothing is left.
std::optional<Extended> ScaleDigits(Extended digits, std::int64_t scale) {
  // Zero is settled first, so that "0E4000" is 0 and not a range failure.
  if (digits == 0) return Extended{0};
  if (scale >= 0) {
    if (scale > kMaxPow10) return std::nullopt;
    const Extended power = Pow10(static_cast<int>(scale));
    // The limit is divided by the power because multiplying first could already overflow.
    if (digits > std::numeric_limits<Extended>::max() / power) return std::nullopt;
    return digits * power;
  }
  Extended value = digits;
  while (scale < -kMaxPow10 && value != 0) {
    value = value / Pow10(kMaxPow10);
    scale += kMaxPow10;
  }
  // The loop stopped because the value had reached zero while the scale was still outside the
  // table, so Pow10 must not be called with it.
  if (scale < -kMaxPow10) return Extended{0};
  return value / Pow10(static_cast<int>(-scale));
}

// Negating as unsigned also works for the lowest stored value, whose positive counterpart does not
// fit the signed type.
std::uint64_t Magnitude(Currency value) {
  return value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                   : static_cast<std::uint64_t>(value);
}

void AppendDigits(std::u16string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits. They are produced last digit first and copied out in
  // reverse, and the do loop writes one "0" for zero.
  char16_t buffer[20];
  int length = 0;
  do {
    buffer[length++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (length > 0) out += buffer[--length];
}

// The magnitude in whole cents, halves to the even cent.
std::uint64_t RoundedCents(Currency value) {
  const Extended cents = static_cast<Extended>(Magnitude(value)) / 100;
  // llrintl follows the current rounding mode; halves go to even under the default one. Stored
  // 12250 is 122.5 and gives 122 cents, stored 12350 is 123.5 and gives 124.
  return static_cast<std::uint64_t>(std::llrintl(cents));
}

// Writes only the last two digits of cents, so the caller writes cents / 100 first; 5 cents gives
// "05" after the separator.
void AppendTwoDecimals(std::u16string& out, std::uint64_t cents, char16_t separator) {
  out += separator;
  out += static_cast<char16_t>(u'0' + cents / 10 % 10);
  out += static_cast<char16_t>(u'0' + cents % 10);
}

}  // namespace

Currency TextToCurrency(std::u16string_view text, const TFormatSettings& settings) {
  const auto parts = ParseNumber(text, settings.DecimalSeparator);
  if (parts) {
    // Adding 4 to the scale yields stored units directly, so the value is rounded just once:
    // "12.34" is 1234 with scale -2, and 1234 times 10^2 is 123400.
    if (auto value = ScaleDigits(parts->Digits, parts->Scale + 4)) {
      if (parts->Negative) *value = -*value;
      if (auto stored = TryRound(*value)) return *stored;
    }
  }
  // A malformed text, a scaling overflow and a value that TryRound refuses all end here with the
  // same error.
  throw EConvertError::NotFloat(text);
}

std::optional<Extended> TryTextToExtended(std::u16string_view text,
                                          const TFormatSettings& settings) {
  const auto parts = ParseNumber(text, settings.DecimalSeparator);
  if (!parts) return std::nullopt;
  auto value = ScaleDigits(parts->Digits, parts->Scale);
  if (value && parts->Negative) *value = -*value;
  return value;
}

std::u16string CleanNumberText(std::u16string_view text) {
  if (text.empty()) return {};
  const char16_t last = text.back();
  const std::u16string_view rest = text.substr(0, text.size() - 1);
  // The last character goes when it is not a digit, point or minus, when it repeats a point or
  // minus, or when it is a minus after other text: "12a" gives "12", "1.2." gives "1.2" and "5-"
  // gives "5". A minus that is the whole text stays.
  const bool dropLast =
      std::u16string_view(u"0123456789.-").find(last) == std::u16string_view::npos ||
      (last == u'.' && rest.find(u'.') != std::u16string_view::npos) ||
      (last == u'-' && rest.find(u'-') != std::u16string_view::npos) ||
      (last == u'-' && text.front() != u'-');
  std::u16string result(dropLast ? rest : text);
  // The first minus moves to the front. Negative price fields depend on this: "-5" arrives from
  // FieldTextToCurrency as "0-5" and leaves as "-05".
  const auto minus = result.find(u'-');
  if (minus != std::u16string::npos && minus > 0) {
    result.erase(minus, 1);
    result.insert(result.begin(), u'-');
  }
  return result;
}

Currency FieldTextToCurrency(std::u16string_view text, const TFormatSettings& settings) {
  std::u16string withZero;
  withZero.reserve(text.size() + 1);
  withZero += u'0';
  withZero += text;
  return TextToCurrency(CleanNumberText(withZero), settings);
}

std::u16string GeneralText(Currency value, const TFormatSettings& settings) {
  std::u16string out;
  if (value < 0) out += u'-';
  const std::uint64_t magnitude = Magnitude(value);
  AppendDigits(out, magnitude / 10000);
  std::uint64_t decimals = magnitude % 10000;
  if (decimals != 0) {
    out += settings.DecimalSeparator;
    // Stops as soon as nothing is left, which is what drops trailing zeros. Stored 10500 leaves
    // 500, written as "0" and then "5", giving 1.05.
    for (std::uint64_t unit = 1000; decimals != 0; unit /= 10) {
      out += static_cast<char16_t>(u'0' + decimals / unit);
      decimals %= unit;
    }
  }
  return out;
}

std::u16string FixedText(Currency value, const TFormatSettings& settings) {
  const std::uint64_t cents = RoundedCents(value);
  std::u16string out;
  // No minus is written for an amount that rounds to zero: stored -40 is -0.004 and gives "0.00".
  if (value < 0 && cents != 0) out += u'-';
  AppendDigits(out, cents / 100);
  AppendTwoDecimals(out, cents, settings.DecimalSeparator);
  return out;
}

std::u16string MoneyText(Currency value, const TFormatSettings& settings) {
  // S stands for the currency symbol and N for the amount; other characters are copied as they
  // are. The position in each table is the format number, so the order must not change.
  static constexpr std::array<std::u16string_view, 4> kPositive = {u"SN", u"NS", u"S N", u"N S"};
  static constexpr std::array<std::u16string_view, 16> kNegative = {
      u"(SN)", u"-SN",  u"S-N",  u"SN-",  u"(NS)", u"-NS",  u"N-S",   u"NS-",
      u"-N S", u"-S N", u"N S-", u"S N-", u"S -N", u"N- S", u"(S N)", u"(N S)"};

  const std::uint64_t cents = RoundedCents(value);
  std::u16string amount;
  std::u16string whole;
  AppendDigits(whole, cents / 100);
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A separator goes in where the count of digits still to come is a multiple of three, but not
    // before the first digit: 1234567 gives 1,234,567.
    if (i > 0 && (whole.size() - i) % 3 == 0 && settings.ThousandSeparator != u'\0') {
      amount += settings.ThousandSeparator;
    }
    amount += whole[i];
  }
  AppendTwoDecimals(amount, cents, settings.DecimalSeparator);

  // Keeps the format number inside its table; a negative one counts as 0.
  auto clamp = [](int format, int last) { return format < 0 ? 0 : format > last ? last : format; };
  const std::u16string_view pattern = value < 0 && cents != 0
                                          ? kNegative[clamp(settings.NegCurrFormat, 15)]
                                          : kPositive[clamp(settings.CurrencyFormat, 3)];
  std::u16string out;
  // Only the pattern is scanned, so an S or N inside the currency symbol itself is not replaced.
  for (const char16_t c : pattern) {
    if (c == u'S') {
      out += settings.CurrencyString;
    } else if (c == u'N') {
      out += amount;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace varnok
