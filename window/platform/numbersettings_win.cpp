// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <windows.h>

#include <optional>
#include <string>

#include "numbersettings.h"

namespace varnok {
namespace {

// A failed read, an empty text and a text of two or more units all come back as nullopt, so the
// caller's value_or covers the three alike.
std::optional<char16_t> SingleUnit(const std::optional<std::u16string>& text) {
  if (!text || text->size() != 1) return std::nullopt;
  return (*text)[0];
}

std::optional<std::u16string> LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  const int length =
      GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, int(std::size(buffer)));
  if (length <= 0) return std::nullopt;
  // The returned length counts the closing null: "kr" gives 3, and 3 - 1 keeps two units.
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length - 1);
}

int LocaleNumber(LCTYPE type, int fallback) {
  DWORD value = 0;
  // The number is written straight into value, yet the size is counted in wchar_t: 4 / 2 = 2.
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type | LOCALE_RETURN_NUMBER,
                      reinterpret_cast<LPWSTR>(&value), sizeof(value) / sizeof(wchar_t)) == 0) {
    return fallback;
  }
  return static_cast<int>(value);
}

}  // namespace

TFormatSettings SystemFormatSettings() {
  TFormatSettings settings;
  const auto currency = LocaleText(LOCALE_SCURRENCY);
  if (!currency || currency->empty()) return TFormatSettings{};
  settings.CurrencyString = *currency;
  settings.DecimalSeparator = SingleUnit(LocaleText(LOCALE_SDECIMAL)).value_or(u'.');
  // MoneyText is ThousandSeparator's only reader, so the money grouping is the
  // one to take, as on Linux.
  settings.ThousandSeparator = SingleUnit(LocaleText(LOCALE_SMONTHOUSANDSEP)).value_or(u'\0');
  // Windows' own pattern numbers are stored without conversion; the fallbacks 0 and 1 mean "SN"
  // and "-SN", the same defaults as CurrencyPatterns.
  settings.CurrencyFormat = LocaleNumber(LOCALE_ICURRENCY, 0);
  settings.NegCurrFormat = LocaleNumber(LOCALE_INEGCURR, 1);
  return settings;
}

}  // namespace varnok
