// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stored money integer and the extended arithmetic the figures are
// computed in.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace varnok {

// A fixed-point value with four decimals, held as the value times 10000:
// 12.5 is 125000, -0.0001 is -1.
using Currency = std::int64_t;

// Every figure is computed in the x87 80-bit format, one rounded operation at
// a time. The rounding of every price depends on this exact width.
using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the money arithmetic needs the x87 extended format (64-bit significand)");
static_assert(std::numeric_limits<Extended>::max_exponent10 == 4932,
              "the power-of-ten table covers the x87 extended range");

// Round half to even to a stored integer; empty when the result lies outside
// the signed 64-bit range. Never throws.
std::optional<Currency> TryRound(Extended x);

// The same, raising EInvalidOp outside the range.
Currency Round(Extended x);

// a / b in extended arithmetic. Raises EZeroDivide for a non-zero a and a
// zero b, EInvalidOp for 0 / 0; never produces an infinity or a NaN.
Extended Divide(Extended a, Extended b);

// The largest k for which 10^k fits the extended format.
inline constexpr int kMaxPow10 = std::numeric_limits<Extended>::max_exponent10;

// The extended value nearest to 10^k, for 0 <= k <= kMaxPow10; exact up to
// k = 27. Never throws.
Extended Pow10(int k);

}  // namespace varnok
