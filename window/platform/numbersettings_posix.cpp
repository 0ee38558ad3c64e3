// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <locale.h>

#include <clocale>
#include <cstring>
#include <cwchar>
#include <optional>
#include <string>

#include "numbersettings.h"

#if !defined(__STDC_ISO_10646__)
#error "locale texts are turned into UTF-16 through wchar_t, which must hold Unicode code points"
#endif
static_assert(sizeof(wchar_t) == 4, "wchar_t holds one code point, not a UTF-16 unit");

namespace varnok {
namespace {

std::optional<char16_t> SingleUnit(const std::optional<std::u16string>& text) {
  if (!text || text->size() != 1) return std::nullopt;
  return (*text)[0];
}

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code < 0x10000) {
    out += static_cast<char16_t>(code);
  } else {
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  }
}

// lconv's texts are in the charset of their own category's locale, which may
// differ from LC_CTYPE's. QString::fromLocal8Bit would not do: it reads UTF-8
// on Unix whatever the locale. Empty when the text is not valid in that charset.
std::optional<std::u16string> Decode(const char* text, const std::string& localeName) {
  const locale_t charset = newlocale(LC_CTYPE_MASK, localeName.c_str(), locale_t{});
  if (charset == locale_t{}) return std::nullopt;
  const locale_t previous = uselocale(charset);
  std::optional<std::u16string> result(std::in_place);
  std::mbstate_t state{};
  std::size_t left = std::strlen(text);
  while (left > 0) {
    wchar_t code = 0;
    const std::size_t used = std::mbrtowc(&code, text, left, &state);
    const auto unicode = static_cast<char32_t>(code);
    if (used == 0 || used > left || unicode > 0x10FFFF || (unicode >= 0xD800 && unicode < 0xE000)) {
      result.reset();
      break;
    }
    AppendUtf16(*result, unicode);
    text += used;
    left -= used;
  }
  uselocale(previous);
  freelocale(charset);
  return result;
}

std::string CategoryName(int category) {
  const char* name = std::setlocale(category, nullptr);
  return name ? name : "C";
}

}  // namespace

TFormatSettings SystemFormatSettings() {
  TFormatSettings settings;
  std::setlocale(LC_ALL, "");
  const std::string numeric = CategoryName(LC_NUMERIC);
  const std::string monetary = CategoryName(LC_MONETARY);
  const lconv* conv = std::localeconv();
  const auto currency = Decode(conv->currency_symbol, monetary);
  if (!currency || currency->empty()) return TFormatSettings{};
  settings.CurrencyString = *currency;
  settings.DecimalSeparator = SingleUnit(Decode(conv->decimal_point, numeric)).value_or(u'.');
  // MoneyText is ThousandSeparator's only reader, so the money grouping is the one to take.
  settings.ThousandSeparator =
      SingleUnit(Decode(conv->mon_thousands_sep, monetary)).value_or(u'\0');
  const CurrencyPatterns patterns =
      PatternsFromLconv({conv->p_cs_precedes, conv->p_sep_by_space, conv->n_cs_precedes,
                         conv->n_sep_by_space, conv->n_sign_posn});
  settings.CurrencyFormat = patterns.CurrencyFormat;
  settings.NegCurrFormat = patterns.NegCurrFormat;
  return settings;
}

}  // namespace varnok
