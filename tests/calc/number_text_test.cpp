// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "errors.h"
#include "utf.h"

namespace varnok {
namespace {

using namespace std::string_literals;

// Stored integers are written with a ' before the four decimals: 12'5000 is
// 12.5. Below 1 they are plain (5000 is 0.5): a leading 0 would make them octal.
constexpr Currency kMin = std::numeric_limits<Currency>::min();
constexpr Currency kMax = std::numeric_limits<Currency>::max();

std::string Show(std::u16string_view text) {
  if (text.size() > 80) {
    return Utf16ToUtf8(text.substr(0, 40)) + "... (" + std::to_string(text.size()) + " chars)";
  }
  std::string shown = "'";  // not "'" + ...: g++ 12 -O3 warns falsely (-Wrestrict)
  shown += Utf16ToUtf8(text);
  shown += "'";
  return shown;
}

TFormatSettings WithSeparators(char16_t decimal, char16_t thousand) {
  TFormatSettings settings;
  settings.DecimalSeparator = decimal;
  settings.ThousandSeparator = thousand;
  return settings;
}

const TFormatSettings kDot;  // '.' and ',', "$", formats 0 and 1
const TFormatSettings kComma = WithSeparators(u',', u'.');

std::u16string NotFloatMessage(std::u16string_view text) {
  return u"'" + std::u16string(text) + u"' is not a valid floating point value";
}

// The text must be refused as a conversion error naming all of it, never as
// another kind of error.
void ExpectRefused(std::u16string_view text, const TFormatSettings& settings) {
  SCOPED_TRACE(Show(text));
  try {
    const Currency read = TextToCurrency(text, settings);
    ADD_FAILURE() << "read as " << read;
  } catch (const EConvertError& error) {
    EXPECT_TRUE(error.Message() == NotFloatMessage(text)) << Utf16ToUtf8(error.Message());
  }
}

// A refused row fails on its own, so the rest of its table still runs.
void ExpectReads(Currency (*read)(std::u16string_view, const TFormatSettings&),
                 std::u16string_view text, const TFormatSettings& settings, Currency expected) {
  SCOPED_TRACE(Show(text));
  try {
    EXPECT_EQ(read(text, settings), expected);
  } catch (const ECalcError& error) {
    ADD_FAILURE() << "refused: " << error.what();
  }
}

struct Reading {
  std::u16string text;
  Currency expected;
};

TEST(TextToCurrencyTest, Accepted) {
  const Reading rows[] = {
      {u"5", 5'0000},                                 // a plain whole number
      {u"-12.5", -12'5000},                           // a sign and a fraction
      {u"-0.0001", -1},                               // the smallest step
      {u".", 0},                                      // a lone separator is a number
      {u"-.", 0},                                     // with a sign too
      {u"5.", 5'0000},                                // a separator without fraction digits
      {u".5", 5000},                                  // fraction digits without integer digits
      {u" 5 ", 5'0000},                               // blanks on both sides
      {u"   +5   ", 5'0000},                          // any number of them
      {u"05", 5'0000},                                // a leading zero
      {u"-0", 0},                                     // a negative zero is zero
      {u"0000000000000000000000000000005", 5'0000},   // leading zeros are no digits of weight
      {u"5.000000000000000000000000000000", 5'0000},  // more than 19 digits, still exact
      {u"12345678901234.5678", 12345678901234'5678},  // 18 digits, exact
      {u"5e", 5'0000},                                // an exponent without digits counts as 0
      {u"5E-", 5'0000},                               // with a sign as well
      {u".e5", 0},                                    // the lone separator is the number
      {u"1e3", 1000'0000},                            // a positive exponent
      {u"1E-2", 100},                                 // a negative one, capital E
      {u"+1.5e+1", 15'0000},                          // every optional part at once
      {u"1e00000000000000000000002", 100'0000},       // leading zeros do not count toward 500
      {u"123e-7", 0},                                 // 0.0000123 is below half a step
      {u"-1e-500", 0},                                // far below the smallest step
      {u"0e500", 0},                       // an exponent of 500 refuses only through the value
      {u"1e-4936", 0},                     // 10^4932 is the largest power the format holds
      {u"1e-4937", 0},                     // a smaller power only makes the value tinier
      {u"0e4931", 0},                      // zero stays zero whatever the scale
      {u"922337203685477.5807", kMax},     // the largest value
      {u"-922337203685477.5808", kMin},    // the smallest value
      {u"9223372036854775807e-4", kMax},   // the largest value through the exponent
      {u"-9223372036854775808e-4", kMin},  // 2^63 is exact before the sign applies
      {u"0.00005", 0},                     // a fifth decimal tie goes to the even step
      {u"0.00015", 2},                     // up
      {u"0.00025", 2},                     // down
      {u"-0.00015", -2},                   // the same below zero
      {u"-0.00025", -2},
      {u"1.00005", 1'0000},    // a tie far from zero
      {u"0.000050000001", 1},  // just above the tie
      {u"0.000149999", 1},     // just below the tie
      {u"25e-5", 2},           // a tie reached through the exponent
  };
  for (const Reading& row : rows) {
    ExpectReads(TextToCurrency, row.text, kDot, row.expected);
  }
}

TEST(TextToCurrencyTest, Refused) {
  const std::u16string rows[] = {
      u"",         // nothing
      u"\t5",      // only U+0020 is a blank
      u"5\t",      // before and after the number
      u"\u00a05",  // a no-break space is no blank either
      u"-",        // a sign alone
      u"+",
      u"+ 5",  // no blank after the sign
      u"--5",  // one sign only
      u"+-5",
      u"5-",        // no sign after the number
      u"5 5",       // no blank inside
      u"1,5",       // the comma is not the separator
      u"1,234.50",  // no thousands separators are read
      u"1.2.3",     // one separator only
      u"0x10",      // no hexadecimal
      u"inf",       // no infinity
      u"nan",       // and no not-a-number
      u"e5",        // no digits before the exponent
      u"-e5",
      u"5e 3",                    // no blank inside the exponent
      u"5e+-3",                   // one exponent sign only
      u"5e3.5",                   // a whole exponent
      u"\uff15",                  // a fullwidth 5: digits are ASCII only
      u"\u0665",                  // an Arabic-Indic 5
      u"5\0"s,                    // a NUL does not end the text
      u"922337203685477.5808",    // one past the largest value
      u"-922337203685477.5809",   // one below the smallest
      u"9223372036854775808e-4",  // 2^63 through the exponent
      u"1e15",                    // 10^15 is past the range
      u"1e500",                   // far past it
      u"1e5000",                  // a digit is left after the exponent reached 500
      u"1e-5000",                 // even when the value would be 0
      u"0e5000",
  };
  for (const std::u16string& text : rows) ExpectRefused(text, kDot);
}

TEST(TextToCurrencyTest, TextsOfAnyLength) {
  const std::u16string blanks(5000, u' ');
  EXPECT_EQ(TextToCurrency(blanks + u"5" + blanks, kDot), 5'0000);
  EXPECT_EQ(TextToCurrency(std::u16string(5000, u'0') + u"7", kDot), 7'0000);
  // The rounding of the long N and of 10^3996 stays far below half a step.
  EXPECT_EQ(TextToCurrency(u"1." + std::u16string(4000, u'0'), kDot), 1'0000);
  EXPECT_EQ(TextToCurrency(u"0." + std::u16string(4000, u'0') + u"1", kDot), 0);

  ExpectRefused(std::u16string(6000, u'9'), kDot);          // N overflows
  ExpectRefused(u"1." + std::u16string(5000, u'0'), kDot);  // N overflows though the value is 1
  EXPECT_EQ(TextToCurrency(u"0." + std::u16string(9900, u'0') + u"1", kDot), 0);  // tiny, not refused
  // A digit is left after the exponent reached 500, though the value would be 1.
  ExpectRefused(u"0." + std::u16string(4999, u'0') + u"1e5000", kDot);
}

TEST(TextToCurrencyTest, OtherDecimalSeparators) {
  const Reading comma[] = {
      {u"1,5", 1'5000},     // the comma is the separator now
      {u",5", 5000},        // a lone separator starts the number
      {u"-,", 0},           // and is a number of its own
      {u"1,5e1", 15'0000},  // the exponent follows the comma
      {u"0,00015", 2},      // ties go to even as with a full stop
  };
  for (const Reading& row : comma) {
    ExpectReads(TextToCurrency, row.text, kComma, row.expected);
  }
  ExpectRefused(u"1.5", kComma);  // the full stop is no separator now
  ExpectRefused(u"1.234,5", kComma);
  ExpectRefused(u"1,2,3", kComma);

  const TFormatSettings arabic = WithSeparators(u'\u066b', u'\u066c');
  EXPECT_EQ(TextToCurrency(u"1\u066b5", arabic), 1'5000);
  ExpectRefused(u"1.5", arabic);
}

// The exact reading of sign, digits and one full stop, rounded half to even
// to four decimals with integer arithmetic; empty when out of range.
std::optional<Currency> ExactReading(std::u16string_view text, int fraction_digits) {
  using I128 = __int128;
  const bool negative = !text.empty() && text[0] == u'-';
  I128 n = 0;
  for (const char16_t c : text) {
    if (c >= u'0' && c <= u'9') n = n * 10 + (c - u'0');
  }
  I128 value = n;
  for (int i = fraction_digits; i < 4; ++i) value *= 10;
  if (fraction_digits > 4) {
    I128 divisor = 1;
    for (int i = 4; i < fraction_digits; ++i) divisor *= 10;
    value = n / divisor;
    const I128 twice_rest = 2 * (n % divisor);
    if (twice_rest > divisor || (twice_rest == divisor && value % 2 != 0)) ++value;
  }
  if (negative) value = -value;
  if (value < kMin || value > kMax) return std::nullopt;
  return static_cast<Currency>(value);
}

TEST(TextToCurrencyTest, AgreesWithExactDecimalRounding) {
  std::mt19937_64 random(20240611);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + below(18);
    const int fraction = below(std::min(8, digits) + 1);
    std::u16string all;
    for (int d = 0; d < digits; ++d) all += static_cast<char16_t>(u'0' + below(10));
    // Exact ties are rare among random digits; make every fourth text one.
    if (fraction > 4 && below(4) == 0) {
      const std::size_t fifth = all.size() - fraction + 4;
      all.replace(fifth, std::u16string::npos, all.size() - fifth, u'0');
      all[fifth] = u'5';
    }
    // Up to four fraction digits the product is an integer, exact below 2^64.
    // With more, N / 10^(f-4) is rounded once: an exact tie x.5 is representable,
    // and any other quotient lies at least 10^-4 from a tie, more than half an
    // ulp of a quotient below 2^50 = 2^53 / 8.
    if (fraction > 4 && std::stoull(Utf16ToUtf8(all)) >= (std::uint64_t{1} << 53)) continue;

    const char16_t* const signs[] = {u"", u"+", u"-"};
    std::u16string text = signs[below(3)];
    text += all.substr(0, all.size() - fraction);
    if (fraction > 0 || below(2) == 0) text += u'.';
    text += all.substr(all.size() - fraction);

    std::optional<Currency> read;
    try {
      read = TextToCurrency(text, kDot);
    } catch (const EConvertError&) {
    }
    ASSERT_EQ(read, ExactReading(text, fraction)) << Show(text);
  }
}

TEST(CleanNumberTextTest, LooksAtTheLastCharacterOnly) {
  struct Row {
    std::u16string text, expected;
  };
  const Row rows[] = {
      {u"", u""},            // nothing to look at
      {u"12a", u"12"},       // a letter typed last is dropped
      {u"12xy", u"12x"},     // only the last character is looked at
      {u"1a2", u"1a2"},      // a digit last keeps everything
      {u"a", u""},           // a text of one stray character
      {u"1e", u"1"},         // an exponent letter is no number character
      {u"12+", u"12"},       // neither is a plus sign
      {u"\u0665", u""},      // nor a non-ASCII digit
      {u"12.", u"12."},      // a first full stop stays
      {u"1.2.", u"1.2"},     // a second one is dropped
      {u"..", u"."},         // even right after the first
      {u"1,5,", u"1,5"},     // a comma is dropped whatever the separator
      {u"1,2.", u"1,2."},    // only full stops count as a second separator
      {u"5-", u"5"},         // a minus last in a number that does not start with one
      {u"-5-", u"-5"},       // a second minus last
      {u"-", u"-"},          // a lone minus starts the number
      {u"0-", u"0"},         // a minus after the digits
      {u"0-5", u"-05"},      // a minus inside moves to the front
      {u"12-3", u"-123"},    // wherever it stands
      {u"5-3-", u"-53"},     // the dropped minus leaves an earlier one to move
      {u"0-5-3", u"-05-3"},  // only the first minus moves
      {u"-5-3", u"-5-3"},    // a minus in front stays, and the second with it
      {u"0+5", u"0+5"},      // a plus sign is never moved
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Show(row.text));
    EXPECT_EQ(CleanNumberText(row.text), row.expected);
  }
}

TEST(FieldTextToCurrencyTest, Accepted) {
  const Reading rows[] = {
      {u"", 0},              // an empty field
      {u"-", 0},             // the minus after the 0 is dropped
      {u".5", 5000},         // the 0 in front makes it a fraction
      {u"-.5", -5000},       // a negative fraction
      {u"12a", 12'0000},     // a letter typed last is dropped
      {u"5-", 5'0000},       // so is a minus typed last
      {u"-5", -5'0000},      // the minus moves before the 0
      {u"12-3", -123'0000},  // a minus inside moves to the front
      {u"1.2.", 1'2000},     // a second full stop typed last is dropped
  };
  for (const Reading& row : rows) {
    ExpectReads(FieldTextToCurrency, row.text, kDot, row.expected);
  }
  EXPECT_EQ(FieldTextToCurrency(u",5", kComma), 5000);
  EXPECT_EQ(FieldTextToCurrency(u"5,", kComma), 5'0000);  // the trailing separator is dropped
}

TEST(FieldTextToCurrencyTest, MessageShowsTheCleanedText) {
  struct Row {
    std::u16string text, shown;
  };
  const Row rows[] = {
      {u"+5", u"0+5"},        // the 0 put in front is shown
      {u"1a2", u"01a2"},      // a letter inside is kept by the cleaning
      {u"5-3-1", u"-053-1"},  // the first minus moves, the second stays
      {u"--5", u"-0-5"},      // the same with both in front
      {u" 5", u"0 5"},        // a blank after the 0 is inside the number
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Show(row.text));
    try {
      const Currency read = FieldTextToCurrency(row.text, kDot);
      ADD_FAILURE() << "read as " << read;
    } catch (const EConvertError& error) {
      EXPECT_TRUE(error.Message() == NotFloatMessage(row.shown)) << Utf16ToUtf8(error.Message());
    }
  }
}

struct Writing {
  Currency value;
  std::u16string expected;
};

TEST(GeneralTextTest, ShortestPlainForm) {
  const Writing rows[] = {
      {0, u"0"},
      {50'0000, u"50"},  // no separator for a whole number
      {10'0000, u"10"},  // zeros of the integer part stay
      {1000, u"0.1"},
      {33'3333, u"33.3333"},
      {40'0120, u"40.012"},
      {-5000, u"-0.5"},
      {1, u"0.0001"},
      {-1, u"-0.0001"},
      {1234567890'0000, u"1234567890"},  // no thousands separator
      {kMax, u"922337203685477.5807"},
      {kMin, u"-922337203685477.5808"},  // its magnitude does not fit the type
  };
  for (const Writing& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(GeneralText(row.value, kDot), row.expected);
  }
  EXPECT_EQ(GeneralText(-1234'5000, kComma), u"-1234,5");
}

TEST(FixedTextTest, TwoDecimalsHalfToEven) {
  const Writing rows[] = {
      {0, u"0.00"},
      {10'0050, u"10.00"},  // a tie goes to the even cent
      {10'0150, u"10.02"},
      {250, u"0.02"},
      {51, u"0.01"},
      {49, u"0.00"},
      {-150, u"-0.02"},
      {-51, u"-0.01"},
      {-50, u"0.00"},  // no sign on a zero amount
      {-40, u"0.00"},
      {999'9950, u"1000.00"},         // the carry reaches the integer part
      {1234567'8000, u"1234567.80"},  // no thousands separator
      {kMax, u"922337203685477.58"},
      {kMin, u"-922337203685477.58"},
  };
  for (const Writing& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(FixedText(row.value, kDot), row.expected);
  }
  EXPECT_EQ(FixedText(-1234'5000, kComma), u"-1234,50");
}

TEST(MoneyTextTest, RoundingAndGrouping) {
  const Writing rows[] = {
      {1234567'8910, u"$1,234,567.89"},
      {-3'6000, u"-$3.60"},
      {0, u"$0.00"},
      {50, u"$0.00"},  // a tie goes to the even cent
      {150, u"$0.02"},
      {-40, u"$0.00"},  // a negative that rounds to zero takes the positive pattern
      {-50, u"$0.00"},
      {-51, u"-$0.01"},
      {999'0000, u"$999.00"},
      {999'9950, u"$1,000.00"},  // the carry makes a new group
      {123456'0000, u"$123,456.00"},
      {kMax, u"$922,337,203,685,477.58"},
      {kMin, u"-$922,337,203,685,477.58"},
  };
  for (const Writing& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_EQ(MoneyText(row.value, kDot), row.expected);
  }
}

struct Pattern {
  int format;
  std::u16string expected;
};

TFormatSettings Kroner() {
  TFormatSettings settings;
  settings.CurrencyString = u"kr";  // more than one character
  return settings;
}

TEST(MoneyTextTest, PositivePatterns) {
  const Pattern rows[] = {
      {0, u"kr1,234.50"},   // SN
      {1, u"1,234.50kr"},   // NS
      {2, u"kr 1,234.50"},  // S N
      {3, u"1,234.50 kr"},  // N S
      {4, u"1,234.50 kr"},  // larger counts as 3
      {1000, u"1,234.50 kr"},
  };
  TFormatSettings settings = Kroner();
  for (const Pattern& row : rows) {
    SCOPED_TRACE(row.format);
    settings.CurrencyFormat = row.format;
    EXPECT_EQ(MoneyText(1234'5000, settings), row.expected);
  }
}

TEST(MoneyTextTest, NegativePatterns) {
  const Pattern rows[] = {
      {0, u"(kr1,234.50)"},    // (SN)
      {1, u"-kr1,234.50"},     // -SN
      {2, u"kr-1,234.50"},     // S-N
      {3, u"kr1,234.50-"},     // SN-
      {4, u"(1,234.50kr)"},    // (NS)
      {5, u"-1,234.50kr"},     // -NS
      {6, u"1,234.50-kr"},     // N-S
      {7, u"1,234.50kr-"},     // NS-
      {8, u"-1,234.50 kr"},    // -N S
      {9, u"-kr 1,234.50"},    // -S N
      {10, u"1,234.50 kr-"},   // N S-
      {11, u"kr 1,234.50-"},   // S N-
      {12, u"kr -1,234.50"},   // S -N
      {13, u"1,234.50- kr"},   // N- S
      {14, u"(kr 1,234.50)"},  // (S N)
      {15, u"(1,234.50 kr)"},  // (N S)
      {16, u"(1,234.50 kr)"},  // larger counts as 15
      {1000, u"(1,234.50 kr)"},
  };
  TFormatSettings settings = Kroner();
  for (const Pattern& row : rows) {
    SCOPED_TRACE(row.format);
    settings.NegCurrFormat = row.format;
    EXPECT_EQ(MoneyText(-1234'5000, settings), row.expected);
  }
}

TEST(MoneyTextTest, NegativeZeroTakesThePositivePattern) {
  TFormatSettings settings = Kroner();
  settings.CurrencyFormat = 3;
  settings.NegCurrFormat = 0;
  EXPECT_EQ(MoneyText(-40, settings), u"0.00 kr");
}

TEST(MoneyTextTest, Separators) {
  TFormatSettings settings = Kroner();
  settings.CurrencyFormat = 3;

  settings.ThousandSeparator = u'\0';  // none
  EXPECT_EQ(MoneyText(1234567'8910, settings), u"1234567.89 kr");

  settings.DecimalSeparator = u',';
  settings.ThousandSeparator = u'.';
  EXPECT_EQ(MoneyText(1234567'8910, settings), u"1.234.567,89 kr");

  settings.ThousandSeparator = u'\u00a0';
  EXPECT_EQ(MoneyText(1234567'8910, settings), u"1\u00a0234\u00a0567,89 kr");
}

}  // namespace
}  // namespace varnok
