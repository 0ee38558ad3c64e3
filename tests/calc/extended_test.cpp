// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "extended.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "errors.h"

namespace varnok {
namespace {

constexpr Currency kMin = std::numeric_limits<Currency>::min();
constexpr Currency kMax = std::numeric_limits<Currency>::max();
constexpr Extended kTwo63 = 9223372036854775808.0L;
constexpr Extended kInf = std::numeric_limits<Extended>::infinity();

// Exact, where a decimal print would round away the very digits under test.
std::string Hex(Extended x) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", x);
  return text;
}

TEST(RoundTest, NearestIntegerTiesToEven) {
  struct Row {
    Extended x;
    Currency expected;
  };
  const Row rows[] = {
      {2.5L, 2},                                 // a tie goes down to the even neighbour
      {3.5L, 4},                                 // and up to it
      {-2.5L, -2},                               // ties are symmetric around zero
      {-3.5L, -4},                               // and away from zero below it
      {0.5L, 0},                                 // a tie next to zero
      {-0.5L, 0},                                // gives zero, not -1
      {std::nextafter(2.5L, 3.0L), 3},           // just above a tie is no tie
      {std::nextafter(-2.5L, -3.0L), -3},        // nor just below one
      {std::nextafter(0.5L, 0.0L), 0},           // adding 0.5 and flooring would give 1
      {9007199254740993.25L, 9007199254740993},  // a detour through double gives ...994
      {kTwo63 - 1.5L, kMax - 1},                 // ties still go to even at the top of the range
      {kTwo63 - 1, kMax},                        // the largest stored integer
      {-kTwo63, kMin},                           // the smallest stored integer
      {-kTwo63 + 0.5L, kMin},                    // a tie that goes to the smallest
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.x));
    EXPECT_EQ(Round(row.x), row.expected);
  }
}

TEST(RoundTest, OutsideTheStoredRangeIsInvalid) {
  const Extended rows[] = {
      kTwo63,                                // one past the largest
      kTwo63 - 0.5L,                         // a tie whose even neighbour is 2^63
      -kTwo63 - 1,                           // one below the smallest
      18446744073709551616.0L,               // 2^64 would wrap to 0 in an unsigned detour
      std::numeric_limits<Extended>::max(),  // far past the range
      kInf,                                  // no integer is the right answer
      -kInf,
      std::numeric_limits<Extended>::quiet_NaN(),  // a plain conversion gives the smallest integer
  };
  for (const Extended x : rows) {
    SCOPED_TRACE(Hex(x));
    EXPECT_THROW(Round(x), EInvalidOp);
  }
}

TEST(DivideTest, RoundsOnceInExtended) {
  EXPECT_EQ(Divide(1.0L, 3.0L), 1.0L / 3.0L);  // not 1/3 in double, widened
  EXPECT_EQ(Divide(0.0L, 5.0L), 0.0L);         // only a zero divisor is an error
}

TEST(DivideTest, ByZero) {
  struct Row {
    Extended a, b;
    bool zero_divide;  // else invalid operation
  };
  const Row rows[] = {
      {1.0L, 0.0L, true},                                         // a non-zero by zero
      {-1.0L, 0.0L, true},                                        // of either sign
      {1.0L, -0.0L, true},                                        // by a zero of either sign
      {std::numeric_limits<Extended>::denorm_min(), 0.0L, true},  // the smallest non-zero
      {0.0L, 0.0L, false},                                        // zero by zero
      {-0.0L, 0.0L, false},                                       // a negative zero is still zero
      {0.0L, -0.0L, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(Hex(row.a) + " / " + Hex(row.b));
    if (row.zero_divide) {
      EXPECT_THROW(Divide(row.a, row.b), EZeroDivide);
    } else {
      EXPECT_THROW(Divide(row.a, row.b), EInvalidOp);
    }
  }
  // A failed division must leave nothing behind that spoils the next one.
  EXPECT_EQ(Divide(1.0L, 4.0L), 0.25L);
}

TEST(DivideTest, NeverReturnsAnInfinity) {
  EXPECT_THROW(Divide(std::numeric_limits<Extended>::max(), 0.5L), ECalcError);
}

TEST(ErrorsTest, Messages) {
  EXPECT_EQ(EZeroDivide().Message(), u"Floating point division by zero");
  EXPECT_EQ(EInvalidOp().Message(), u"Invalid floating point operation");
  EXPECT_STREQ(EInvalidOp().what(), "Invalid floating point operation");
}

// 10^k = 5^k * 2^k, so the extended value nearest to 10^k is 5^k rounded half
// to even to 64 bits, scaled by 2^k. 5^54 still fits 128 bits.
Extended NearestPow10(int k) {
  using U128 = unsigned __int128;
  U128 five = 1;
  for (int i = 0; i < k; ++i) five *= 5;
  int shift = 0;
  while ((five >> shift) >> 64 != 0) ++shift;
  U128 q = five >> shift;
  if (shift > 0) {
    const U128 rest = five & ((U128{1} << shift) - 1);
    const U128 half = U128{1} << (shift - 1);
    if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    if (q >> 64 != 0) {
      q >>= 1;
      ++shift;
    }
  }
  return std::ldexp(static_cast<Extended>(static_cast<std::uint64_t>(q)), shift + k);
}

TEST(Pow10Test, NearestValueForSmallPowers) {
  for (int k = 0; k <= 54; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Pow10(k), NearestPow10(k));
  }
}

TEST(Pow10Test, EveryEntryIsTenTimesThePrevious) {
  // Each entry and the product are rounded once, so they agree to a few
  // units in the last place; a shifted or skipped entry is off by ten.
  for (int k = 1; k <= kMaxPow10; ++k) {
    const Extended ratio = Pow10(k) / (Pow10(k - 1) * 10);
    ASSERT_NEAR(static_cast<double>(ratio - 1), 0.0, 0x1p-61) << "k = " << k;
  }
  EXPECT_TRUE(std::isfinite(Pow10(kMaxPow10)));
}

}  // namespace
}  // namespace varnok
