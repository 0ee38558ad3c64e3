// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "minutes.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>

#include "errors.h"
#include "utf.h"

namespace varnok {
namespace {

using namespace std::string_literals;

// Table-driven checks of the functions that read typed minutes, times and quantities and write
// whole minutes, hour fractions and item totals. In most tables a row holds the input texts, often
// a decimal separator, the expected outcome as text and the reason the row exists. Outcome runs
// the call and Show turns its result into text, while a thrown error becomes its kind and message,
// so one string comparison covers success and failure alike. One test leaves the tables and
// compares HoursFractionText with an integer-only calculation over samples of the 32-bit range.
// Rows share no state, so they can be reordered or added freely.
TFormatSettings WithSeparator(char16_t decimalSeparator) {
  TFormatSettings settings;
  settings.DecimalSeparator = decimalSeparator;
  return settings;
}

std::string Show(const std::u16string& text) {
  return Utf16ToUtf8(text);
}
// The result type of the tested function picks the overload inside Outcome. A function returning a
// 64-bit integer would not compile there, because the int32_t and double overloads would match it
// equally well.
std::string Show(std::int32_t value) {
  return std::to_string(value);
}
// 17 significant digits are enough to tell any two different finite doubles apart, so comparing
// these texts is as strict as comparing the values: 0.1 shows as 0.10000000000000001. Negative
// zero shows as -0 and would not match 0. The longest finite result has 24 characters, so 40
// leaves room for the ending NUL.
std::string Show(double value) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// What a call gives, as one comparable text: its result, or the error kind
// and message, so result rows and error rows can share a table.
template <typename F>
std::string Outcome(F call) {
  // Show runs inside the try as well, so an error from either step is turned into text. Handlers
  // are tried from top to bottom, so the general one has to stay below the two specific ones.
  try {
    return Show(call());
  } catch (const EConvertError& e) {
    return "EConvertError: "s + e.what();
  } catch (const EOverflow& e) {
    return "EOverflow: "s + e.what();
  } catch (const ECalcError& e) {
    // No expected text starts like this, so another error kind fails its row with a readable
    // message and the rows after it still run.
    return "unexpected error kind: "s + e.what();
  }
}

// The argument is the text the message should quote, which need not be the whole input: for
// 2147483648:30 it is only the hours piece, but for 35791394:8 it is the whole time.
std::string NotInteger(const std::string& text) {
  return "EConvertError: '" + text + "' is not a valid integer value";
}
// Rows pass the text with the added 0 already in front, so the input -5 is expected as 0-5.
std::string NotFloat(const std::string& text) {
  return "EConvertError: '" + text + "' is not a valid floating point value";
}
// This message quotes no input, so one constant serves every overflow row.
const std::string kOverflow = "EOverflow: Floating point overflow";
// Works because a result here starts with a digit, while both expected error texts start with a
// capital E. Only the first character is looked at, so an exponent as in 1E15 does not count as an
// error.
bool IsError(const std::string& outcome) {
  return outcome.starts_with("E");
}

TEST(DigitsToInt, ReadsDigitOnlyTextsAndGivesZeroForAnythingElse) {
  // Forty nines exceed even an unsigned 128-bit integer, which holds at most 39 digits, so merely
  // widening the type that collects the digits would not pass these rows.
  const std::u16string manyNines(40, u'9');
  const struct {
    // An owning string, unlike the views in the later tables: some rows are built by
    // concatenation, and a view of such a temporary would dangle once the table is initialised.
    std::u16string text;
    std::string expected;
    const char* why;
  } rows[] = {
      {u"", "0", "an empty text counts as 0"},
      {u"0", "0", "plain zero"},
      {u"90", "90", "plain digits"},
      {u"007", "7", "leading zeros are dropped"},
      {std::u16string(1000, u'0') + u"5", "5", "any number of leading zeros"},
      {u"2147483647", "2147483647", "the largest 32-bit value"},
      {u"02147483647", "2147483647", "the largest value behind a leading zero"},
      {u" 7", "0", "a leading space is a non-digit"},
      {u"7 ", "0", "a trailing space is a non-digit"},
      {u"-5", "0", "a sign is a non-digit"},
      {u"+5", "0", "a plus sign is a non-digit"},
      {u"1.5", "0", "a decimal point is a non-digit"},
      {u"1:30", "0", "the colon is a non-digit here"},
      {manyNines + u"a", "0", "a non-digit wins over a digit run far too large"},
      {u"a" + manyNines, "0", "the same with the letter in front"},
      {u"5\0"s, "0", "an embedded NUL is a non-digit, not the end of the text"},
      {u"\u0661", "0", "ARABIC-INDIC DIGIT ONE is not an ASCII digit"},
      {u"\uFF15", "0", "FULLWIDTH DIGIT FIVE is not an ASCII digit"},
      {u"1\u0660", "0", "one non-ASCII digit spoils a digit run"},
      {u"\u0135", "0", "its low byte is '5': the character must not be narrowed"},
      {u"2147483648", NotInteger("2147483648"), "one past the largest 32-bit value"},
      {u"02147483648", NotInteger("02147483648"), "the message shows the text as typed"},
      {u"4294967296", NotInteger("4294967296"), "2^32, which wraps to 0 in 32 bits"},
      {u"18446744073709551621", NotInteger("18446744073709551621"), "2^64 + 5, wraps to 5"},
      {manyNines, NotInteger(Show(manyNines)), "a digit run far beyond any integer type"},
  };
  for (const auto& row : rows) {
    // Adds the row's reason to any failure reported in this pass of the loop, since the compared
    // texts alone do not show which row failed.
    SCOPED_TRACE(row.why);
    // The lambda delays the call until Outcome is inside its try block; a direct call in the
    // argument would throw before Outcome starts. EXPECT rather than ASSERT lets the remaining
    // rows run.
    EXPECT_EQ(Outcome([&] { return DigitsToInt(row.text); }), row.expected);
  }
}

// The rows fix an order of work: count the pieces, read hours, read minutes, then check the total.
// Three pieces give 0 before any piece is read, and a piece that is too large is named alone,
// while a total that is too large names the whole time. The limit is exact: 35791394 * 60 is
// 2147483640, so 7 more minutes reach 2147483647 and 8 are refused.
TEST(NormalizeMinutesText, TurnsTypedTimesIntoWholeMinutes) {
  const struct {
    std::u16string_view text;
    std::string expected;
    const char* why;
  } rows[] = {
      {u"", "0", "empty"},
      {u":", "0", "a lone colon"},
      {u"90", "90", "minutes alone"},
      {u"007", "7", "leading zeros dropped"},
      {u"1:30", "90", "hours and minutes"},
      {u"1:5", "65", "one minute digit"},
      {u"0:90", "90", "minutes above 59 in a time"},
      {u"2:75", "195", "minutes above 59 are added as they are"},
      {u"1:", "60", "a trailing colon gives an empty minutes piece"},
      {u":30", "30", "a leading colon gives zero hours"},
      {u"1:30:00", "0", "three pieces"},
      {u"::", "0", "two colons make three empty pieces"},
      {u"a:30", "30", "a non-digit hours piece counts as 0"},
      {u"1:x", "60", "a non-digit minutes piece counts as 0"},
      {u"1.5", "0", "a decimal point spoils the piece"},
      {u"-5", "0", "a sign spoils the piece"},
      {u" 7", "0", "a leading space spoils the piece"},
      {u"90 ", "0", "a trailing space spoils the piece"},
      {u"1 :30", "30", "a space spoils only the hours piece"},
      {u"1\uFF1A30", "0", "a fullwidth colon is no separator"},
      {u"2147483647", "2147483647", "the largest minutes"},
      {u":2147483647", "2147483647", "the largest minutes in a time"},
      {u"35791394:7", "2147483647", "a time that reaches the largest minutes exactly"},
      {u"2147483648::", "0", "three pieces: no piece is read, so no error"},
      {u"2147483648", NotInteger("2147483648"), "minutes alone too large"},
      {u"2147483648:30", NotInteger("2147483648"), "hours piece too large"},
      {u"1:2147483648", NotInteger("2147483648"), "minutes piece too large"},
      {u"2147483648:2147483649", NotInteger("2147483648"),
       "both too large: the hours piece is read first"},
      {u"2147483648:x", NotInteger("2147483648"), "hours too large, minutes not a number"},
      {u"35791394:8", NotInteger("35791394:8"), "a total of 2147483648 names the whole time"},
      {u"35791395:0", NotInteger("35791395:0"), "hours alone over the limit once times 60"},
      {u"71582789:0", NotInteger("71582789:0"), "times 60 wraps to 44 in 32 bits"},
      {u"2147483647:2147483647", NotInteger("2147483647:2147483647"),
       "both pieces fit, their total is far beyond"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Outcome([&] { return NormalizeMinutesText(row.text); }), row.expected);
    if (IsError(row.expected)) continue;
    // Feeds back the expected text, not the actual one, so this check does not depend on the one
    // above: 1:30 gives 90, and 90 must give 90 again. The call is outside Outcome, so an
    // exception here ends the whole test instead of failing one row.
    EXPECT_EQ(Show(NormalizeMinutesText(Utf8ToUtf16(row.expected))), row.expected)
        << "a whole-minutes text must normalise to itself";
  }
}

// The input must already be whole minutes: 1:30 is refused here, while NormalizeMinutesText turns
// it into 90, which this function writes as 1.5.
TEST(HoursFractionText, GivesTheHoursFractionToFourDecimals) {
  const struct {
    std::u16string_view minutes;
    char16_t separator;
    std::string expected;
    const char* why;
  } rows[] = {
      {u"0", u'.', "0", "zero"},
      {u"1", u'.', "0.0167", "a sixtieth rounds up at the fourth decimal"},
      {u"2", u'.', "0.0333", "two sixtieths round down"},
      {u"15", u'.', "0.25", "trailing zeros dropped"},
      {u"20", u'.', "0.3333", "a third"},
      {u"30", u'.', "0.5", "a half"},
      {u"40", u'.', "0.6667", "two thirds"},
      {u"45", u'.', "0.75", "three quarters"},
      {u"60", u'.', "1", "a whole hour has no separator"},
      {u"90", u'.', "1.5", "an hour and a half"},
      {u"100", u'.', "1.6667", "over an hour"},
      {u"125", u'.', "2.0833", "a zero among the decimals stays"},
      {u"480", u'.', "8", "a working day"},
      {u"2147483647", u'.', "35791394.1167", "the largest minutes"},
      {u"", u'.', "0", "an empty text reads as the added 0"},
      {u"90", u',', "1,5", "the settings' decimal separator"},
      {u"1", u',', "0,0167", "the settings' decimal separator"},
      {u"-5", u'.', NotFloat("0-5"), "the added 0 is shown in the message"},
      {u"+5", u'.', NotFloat("0+5"), "no cleaning moves or drops the sign"},
      {u"1:30", u'.', NotFloat("01:30"), "not a number"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // Each row gets its own settings, so a separator cannot carry over from one row to the next.
    EXPECT_EQ(Outcome([&] { return HoursFractionText(row.minutes, WithSeparator(row.separator)); }),
              row.expected);
  }
}

// m / 60 to four decimals, worked out in integers: m * 500 / 3 never ends in
// a half, so adding 1 before dividing by 3 rounds to nearest.
std::string ExactHoursFraction(std::int64_t minutes) {
  // Counts ten-thousandths of an hour, as m / 60 * 10000 equals m * 500 / 3. One minute gives 501
  // / 3 = 167, so 0.0167; two give 1001 / 3 = 333, so 0.0333. The 64-bit type is needed because
  // the largest minutes times 500 is about 10^12.
  const std::int64_t units = (minutes * 500 + 1) / 3;
  std::string text = std::to_string(units / 10000);
  // Adding 10000 and cutting off the leading 1 keeps the zeros right after the point. For 125
  // minutes units is 20833, the remainder 833 becomes 10833 and then 0833, giving 2.0833; without
  // this it would read 2.833.
  std::string decimals = std::to_string(units % 10000 + 10000).substr(1);
  while (!decimals.empty() && decimals.back() == '0') decimals.pop_back();
  // For a whole hour the loop above has removed all four zeros, so no point is written: 60 minutes
  // give 1, not "1.".
  if (!decimals.empty()) text += "." + decimals;
  return text;
}

// The product with the sixtieth factor, which lies just below 1/60, must never
// fall on the wrong side of a rounding half anywhere in the 32-bit range.
TEST(HoursFractionText, AgreesWithExactThirdsAcrossTheWholeRange) {
  // ExactHoursFraction writes a full stop, so this comparison relies on the default decimal
  // separator being one.
  const TFormatSettings settings;
  auto actual = [&](std::int64_t m) {
    return Show(HoursFractionText(Utf8ToUtf16(std::to_string(m)), settings));
  };
  constexpr std::int64_t kMax = 2147483647;
  // Covers every minute of the hour many times over. ASSERT stops at the first mismatch, as a
  // systematic error would otherwise print thousands of failures.
  for (std::int64_t m = 0; m < 100000; ++m) {
    ASSERT_EQ(actual(m), ExactHoursFraction(m)) << "minutes " << m;
  }
  // 7919 is 59 modulo 60, so each step moves the minute of the hour back by one and 60 steps in a
  // row visit all of them. A step sharing a factor with 60 would keep missing some. The loop makes
  // about 271,000 calls.
  for (std::int64_t m = 100000; m < kMax; m += 7919) {
    ASSERT_EQ(actual(m), ExactHoursFraction(m)) << "minutes " << m;
  }
  // The error of the sixtieth factor grows with the minutes, so the top of the range is checked
  // without gaps. The 64-bit counter can step past kMax to end the loop; a 32-bit one would
  // overflow.
  for (std::int64_t m = kMax - 3000; m <= kMax; ++m) {
    ASSERT_EQ(actual(m), ExactHoursFraction(m)) << "minutes " << m;
  }
}

// The rows pin down the sequence: put a 0 before the quantity, read it, round it to a double, do
// the same with the minutes per item, then multiply in the wider type and write 15 digits. Hence
// 1E400 as an input overflows, while 1E200 times 1E200 is written as 1E400.
TEST(ItemsTotalMinutesText, MultipliesQuantityByMinutesPerItem) {
  const struct {
    std::u16string_view quantity;
    std::u16string_view minutes;
    char16_t separator;
    std::string expected;
    const char* why;
  } rows[] = {
      {u"3", u"90", u'.', "270", "whole numbers"},
      {u"2.5", u"3", u'.', "7.5", "a fraction"},
      {u"0.1", u"3", u'.', "0.3", "the double 0.1 is slightly off; 15 digits hide it"},
      {u"12", u"0", u'.', "0", "zero minutes"},
      {u"", u"90", u'.', "0", "an empty quantity reads as the added 0"},
      {u"", u"", u'.', "0", "both empty"},
      {u"1e3", u"2", u'.', "2000", "an exponent in the quantity"},
      {u"5e", u"2", u'.', "10", "an exponent without digits counts as 0"},
      {u"999999999999999", u"1", u'.', "999999999999999", "the largest fixed notation"},
      {u"1E15", u"1", u'.', "1E15", "10^15 switches to scientific"},
      {u"0.0001", u"1", u'.', "0.0001", "the smallest fixed notation"},
      {u"0.00001", u"1", u'.', "1E-5", "below 0.0001 is scientific"},
      {u"1E200", u"1E200", u'.', "1E400", "the product is not rounded to a double"},
      {u"1.0000000000000049955", u"1", u'.', "1",
       "the quantity is rounded to a double first; unrounded it would show 1.00000000000001"},
      {u"1.7976931348623157E308", u"1", u'.', "1.79769313486232E308", "the largest double"},
      {u"5E-324", u"1", u'.', "4.94065645841247E-324", "the smallest double"},
      {u"1E-400", u"1", u'.', "0", "too small for a double rounds to zero, no error"},
      {u"1E-4933", u"1", u'.', "0", "a scale past the powers of ten only makes it tinier"},
      {u"2,5", u"3", u',', "7,5", "the settings' decimal separator"},
      {u"1,5", u"1,5", u',', "2,25", "the separator in both texts"},
      {u"0,00001", u"1", u',', "1E-5", "scientific without a separator"},
      {u"2.5", u"3", u',', NotFloat("02.5"), "a full stop is not the separator"},
      {u"-2", u"3", u'.', NotFloat("0-2"), "a sign after the added 0"},
      {u"2", u"-3", u'.', NotFloat("0-3"), "the same in the minutes per item"},
      {u"-2", u"x", u'.', NotFloat("0-2"), "the quantity is read first"},
      {u"x", u"1E400", u'.', NotFloat("0x"), "a bad quantity stops before the minutes"},
      {u"2", u" 3", u'.', NotFloat("0 3"), "spaces only around the whole text"},
      {u"1E400", u"1", u'.', kOverflow, "fits the extended reading, not a double"},
      {u"2", u"1E400", u'.', kOverflow, "the same in the minutes per item"},
      {u"1E400", u"x", u'.', kOverflow, "the quantity is rounded to a double before the minutes"},
      {u"1E4932", u"1", u'.', kOverflow, "the largest power of ten in the extended range"},
      {u"1E4933", u"1", u'.', NotFloat("01E4933"), "beyond the extended range: refused"},
      {u"1E5000", u"1", u'.', NotFloat("01E5000"), "a digit left after an exponent of 500"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Outcome([&] {
                return ItemsTotalMinutesText(row.quantity, row.minutes,
                                             WithSeparator(row.separator));
              }),
              row.expected);
  }
}

// The value is rounded twice, first to the extended type and then to a double, and that shows at
// the limit. 1.7976931348623158079E308 lies slightly below the midpoint, so a direct reading would
// give DBL_MAX, but the first rounding lands on the midpoint and the second then overflows.
TEST(FillDownValue, ReadsTheExtendedValueRoundedToADouble) {
  // The double overflow threshold is the midpoint between DBL_MAX and 2^1024,
  // 1.797693134862315807937...E308; a tie there goes to the even side, 2^1024.
  const struct {
    std::u16string_view text;
    char16_t separator;
    // Expected numbers go through the same Show as the results, so a row demands exactly that
    // double and not just a close one.
    std::string expected;
    const char* why;
  } rows[] = {
      {u"", u'.', Show(0.0), "an empty text reads as the added 0"},
      {u"0.1", u'.', Show(0.1), "the double nearest to 0.1"},
      {u"2.5", u'.', Show(2.5), "exact"},
      {u"1,5", u',', Show(1.5), "the settings' decimal separator"},
      {u"1E-400", u'.', Show(0.0), "below the double range rounds to zero"},
      {u"5E-324", u'.', Show(4.9406564584124654e-324), "the smallest subnormal double"},
      {u"1.7976931348623157E308", u'.', Show(DBL_MAX), "the shortest text of DBL_MAX"},
      {u"1.7976931348623158E308", u'.', Show(DBL_MAX), "above DBL_MAX, well below the midpoint"},
      {u"1.7976931348623158078E308", u'.', Show(DBL_MAX), "one extended step below the midpoint"},
      {u"1.7976931348623158079E308", u'.', kOverflow, "reads as the midpoint exactly"},
      {u"1.797693134862315808E308", u'.', kOverflow, "one extended step above the midpoint"},
      {u"1E309", u'.', kOverflow, "well beyond"},
      {u"x", u'.', NotFloat("0x"), "not a number"},
      {u"-1", u'.', NotFloat("0-1"), "a sign after the added 0"},
      {u"1E4933", u'.', NotFloat("01E4933"), "beyond the extended range"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(Outcome([&] { return FillDownValue(row.text, WithSeparator(row.separator)); }),
              row.expected);
  }
}

// Notation is chosen after rounding to 15 digits: fixed from 0.0001 up to just below 10^15,
// scientific outside. That is why 999999999999999.5 becomes 1E15, and why 0.00009999999999999999
// stays fixed as 0.0001.
TEST(GeneralFloatText, WritesFifteenSignificantDigits) {
  const struct {
    // The values need the L suffix to be read as long double; 1e4000 as a plain double literal
    // would be out of range.
    Extended value;
    char16_t separator;
    const char* expected;
    const char* why;
  } rows[] = {
      {0.0L, u'.', "0", "zero"},
      {-0.0L, u'.', "0", "negative zero is zero"},
      {0.5L, u'.', "0.5", "below one"},
      {-1.5L, u'.', "-1.5", "negative"},
      {100.0L, u'.', "100", "zeros filled in up to the decimal point"},
      {12345.678L, u'.', "12345.678", "both parts"},
      {0.001234L, u'.', "0.001234", "zeros after the separator"},
      {0.0001L, u'.', "0.0001", "the smallest fixed value"},
      {0.00009999L, u'.', "9.999E-5", "just below it is scientific"},
      {0.00009999999999999999L, u'.', "0.0001", "rounds up to 0.0001, so fixed"},
      {1e-5L, u'.', "1E-5", "a negative exponent has a minus sign"},
      {1.5e-5L, u'.', "1.5E-5", "scientific with decimals"},
      {-2.5e-7L, u'.', "-2.5E-7", "negative scientific"},
      {1.25e-100L, u'.', "1.25E-100", "a three-digit exponent"},
      {1e14L, u'.', "100000000000000", "a large round number stays fixed"},
      {999999999999999.0L, u'.', "999999999999999", "the largest fixed value"},
      {999999999999999.4L, u'.', "999999999999999", "a sixteenth digit of 4 rounds down"},
      {999999999999999.5L, u'.', "1E15", "rounds up to 10^15, so scientific"},
      {1e15L, u'.', "1E15", "no plus sign and no leading zeros in the exponent"},
      {-1e15L, u'.', "-1E15", "negative scientific"},
      {1234567890123456.0L, u'.', "1.23456789012346E15", "sixteen digits round to fifteen"},
      {18446744073709551616.0L, u'.', "1.84467440737096E19", "beyond 64-bit integers"},
      {1e100L, u'.', "1E100", "a large exponent"},
      {1e4000L, u'.', "1E4000", "beyond the double range"},
      {1e-4000L, u'.', "1E-4000", "below the double range"},
      {123456789012345.5L, u'.', "123456789012346", "a sixteenth digit of 5 rounds up"},
      {123456789012344.5L, u'.', "123456789012345", "up even from an even digit: not to even"},
      {-123456789012344.5L, u'.', "-123456789012345", "up in magnitude when negative"},
      {1.00000000000000499999L, u'.', "1.00000000000001",
       "rounded to 18 digits first, the sixteenth digit becomes 5"},
      {1.0000000000000049L, u'.', "1", "a sixteenth digit of 4 with nothing to carry"},
      {9.99999999999999999L, u'.', "10", "the carry adds a digit"},
      {7.5L, u',', "7,5", "the settings' decimal separator"},
      {0.0001L, u',', "0,0001", "the separator in small fixed values"},
      {1.5e-5L, u',', "1,5E-5", "the separator in scientific notation"},
      {1234567890123456.0L, u',', "1,23456789012346E15", "the separator in large values"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    // No row expects an error, so the call is not wrapped in Outcome; an exception would end the
    // test and skip the rows after it. Show returns a std::string, so the comparison with the
    // const char* looks at characters, not addresses.
    EXPECT_EQ(Show(GeneralFloatText(row.value, WithSeparator(row.separator))), row.expected);
  }
}

}  // namespace
}  // namespace varnok
