// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "extended.h"

#include <cmath>

#include "errors.h"

namespace varnok {
namespace {

// Generated at build time: the nearest extended value of each 10^k.
constexpr Extended kPow10[] = {
#include "pow10_table.inc"
};
static_assert(sizeof(kPow10) / sizeof(kPow10[0]) == kMaxPow10 + 1);

// 2^63: the first value past the largest stored integer.
constexpr Extended kTwo63 = 9223372036854775808.0L;

}  // namespace

std::optional<Currency> TryRound(Extended x) {
  // x rounds into the range exactly when -2^63 <= x < 2^63 - 1/2: 2^63 - 1/2
  // is a tie that goes to the even 2^63, and no value lies between -2^63 - 1
  // and -2^63. The comparisons also turn a NaN away.
  if (!(x >= -kTwo63 && x < kTwo63 - 0.5L)) return std::nullopt;
  // llrintl rounds in the current mode, which is to nearest, ties to even;
  // unlike nearbyintl it does not save and restore the whole FPU state.
  return static_cast<Currency>(std::llrintl(x));
}

Currency Round(Extended x) {
  if (auto stored = TryRound(x)) return *stored;
  throw EInvalidOp();
}

Extended Divide(Extended a, Extended b) {
  if (b == 0) {
    if (a == 0) throw EInvalidOp();
    throw EZeroDivide();
  }
  // Only a divisor below one can push the quotient past the largest value.
  if (std::fabs(b) < 1 && std::fabs(a) > std::numeric_limits<Extended>::max() * std::fabs(b)) {
    throw EOverflow();
  }
  return a / b;
}

Extended Pow10(int k) {
  return kPow10[k];
}

}  // namespace varnok
