// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the fuzz targets share: settings and texts read out of the input bytes,
// the floating-point traps, and a check that stops the run naming the text.
#pragma once

#include <fenv.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "number_text.h"
#include "utf.h"

namespace varnok::fuzz {

// With the traps unmasked, an infinity or NaN made anywhere in the core, or an
// out-of-range conversion to an integer, stops the run at the instruction that
// made it instead of passing silently through a later check.
inline void EnableFloatingPointTraps() {
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

[[noreturn]] inline void Fail(const char* broken, std::u16string_view text) {
  std::fprintf(stderr, "broken: %s\ntext: '%s'\n", broken, Utf16ToUtf8(text).c_str());
  std::abort();
}

#define VARNOK_REQUIRE(condition, text) \
  ((condition) ? void(0) : ::varnok::fuzz::Fail(#condition, (text)))

// Four families of separators and symbols; the pattern numbers run past 3 and
// 15 on purpose, because the writers must treat larger values as the last.
inline TFormatSettings SettingsFromBytes(std::uint8_t family, std::uint8_t patterns) {
  TFormatSettings settings;
  switch (family % 4) {
    case 0:
      break;
    case 1:
      settings.DecimalSeparator = u',';
      settings.ThousandSeparator = u'.';
      settings.CurrencyString = u"\u20AC";
      break;
    case 2:
      settings.ThousandSeparator = u'\0';
      settings.CurrencyString.clear();
      break;
    default:
      settings.DecimalSeparator = u'\u066B';
      settings.ThousandSeparator = u'\u066C';
      settings.CurrencyString = u"kr.";
      break;
  }
  settings.CurrencyFormat = patterns % 5;
  settings.NegCurrFormat = (patterns / 5) % 17;
  return settings;
}

// UTF-8 through the core's converter (what a person types), or raw
// little-endian UTF-16, which also reaches lone surrogates and NULs.
inline std::u16string TextFromBytes(const std::uint8_t* data, std::size_t size, bool utf16) {
  if (!utf16) return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  std::u16string text;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  }
  return text;
}

// Splits at line feeds into at most `count` pieces; the last piece keeps any
// further line feeds, and missing pieces are empty.
inline std::vector<std::u16string> SplitLines(std::u16string_view text, std::size_t count) {
  std::vector<std::u16string> pieces;
  while (pieces.size() + 1 < count) {
    const std::size_t end = text.find(u'\n');
    if (end == std::u16string_view::npos) break;
    pieces.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  pieces.emplace_back(text);
  pieces.resize(count);
  return pieces;
}

inline std::u16string NotFloatMessage(std::u16string_view text) {
  return u"'" + std::u16string(text) + u"' is not a valid floating point value";
}

inline std::u16string NotIntegerMessage(std::u16string_view text) {
  return u"'" + std::u16string(text) + u"' is not a valid integer value";
}

}  // namespace varnok::fuzz
