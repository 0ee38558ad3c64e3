// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "numbersettings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

// The system's settings are read in numbersettings_posix.cpp and
// numbersettings_win.cpp; what is here serves every platform.

namespace varnok {
namespace {

constexpr std::array<std::string_view, 4> kPositivePatterns = {"SN", "NS", "S N", "N S"};
constexpr std::array<std::string_view, 16> kNegativePatterns = {
    "(SN)", "-SN",  "S-N",  "SN-",  "(NS)", "-NS",  "N-S",   "NS-",
    "-N S", "-S N", "N S-", "S N-", "S -N", "N- S", "(S N)", "(N S)"};

template <std::size_t N>
std::optional<int> FindPattern(const std::array<std::string_view, N>& patterns,
                               std::string_view layout) {
  const auto found = std::find(patterns.begin(), patterns.end(), layout);
  if (found == patterns.end()) return std::nullopt;
  return static_cast<int>(found - patterns.begin());
}

template <std::size_t N>
int NearestPattern(const std::array<std::string_view, N>& patterns, std::string layout) {
  if (const auto exact = FindPattern(patterns, layout)) return *exact;
  std::erase(layout, ' ');
  // Every order of sign, symbol and amount has a pattern without spaces.
  return FindPattern(patterns, layout).value_or(0);
}

bool PutSpaceBetween(std::string& tokens, char left, char right) {
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    if ((tokens[i] == left && tokens[i + 1] == right) ||
        (tokens[i] == right && tokens[i + 1] == left)) {
      tokens.insert(i + 1, 1, ' ');
      return true;
    }
  }
  return false;
}

int SepBySpace(int value) {
  return value >= 0 && value <= 2 ? value : 0;
}

// The amount as lconv lays it out, in the letters of the pattern tables.
std::string NegativeLayout(bool precedes, int sepBySpace, int signPosn) {
  std::string tokens = precedes ? "SN" : "NS";
  switch (signPosn) {
    case 0:
      // The parentheses are the sign; a space can only part symbol and amount.
      if (sepBySpace == 1) PutSpaceBetween(tokens, 'S', 'N');
      return "(" + tokens + ")";
    case 2:
      tokens += '-';
      break;
    case 3:
      tokens.insert(tokens.find('S'), 1, '-');
      break;
    case 4:
      tokens.insert(tokens.find('S') + 1, 1, '-');
      break;
    default:
      tokens.insert(0, 1, '-');
      break;
  }
  // 1: the symbol, or the sign and symbol together, stand apart from the amount.
  if (sepBySpace == 1 && !PutSpaceBetween(tokens, 'N', 'S')) PutSpaceBetween(tokens, 'N', '-');
  // 2: the sign stands apart from the symbol beside it, else from the amount.
  if (sepBySpace == 2 && !PutSpaceBetween(tokens, '-', 'S')) PutSpaceBetween(tokens, '-', 'N');
  return tokens;
}

}  // namespace

CurrencyPatterns PatternsFromLconv(const LconvCurrencyLayout& layout) {
  std::string positive = layout.p_cs_precedes != 0 ? "SN" : "NS";
  // The positive sign is empty in practice, so only sep_by_space 1 puts a space.
  if (SepBySpace(layout.p_sep_by_space) == 1) positive.insert(1, 1, ' ');
  const int signPosn = layout.n_sign_posn >= 0 && layout.n_sign_posn <= 4 ? layout.n_sign_posn : 1;
  const std::string negative =
      NegativeLayout(layout.n_cs_precedes != 0, SepBySpace(layout.n_sep_by_space), signPosn);
  return {NearestPattern(kPositivePatterns, positive), NearestPattern(kNegativePatterns, negative)};
}

}  // namespace varnok
