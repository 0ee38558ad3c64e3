// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the program reads from the user's regional settings on Windows, and
// what MoneyText then writes. Each run checks one user locale, named by
// VARNOK_EXPECTED_LOCALE (CTest runs it once per locale; under Wine, LC_ALL
// picks the user locale).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "number_text.h"
#include "numbersettings.h"

namespace {

using varnok::TFormatSettings;

struct Expected {
  char16_t decimal;
  char16_t thousands;
  std::u16string_view currency;
  int currencyFormat;
  int negCurrFormat;
  // MoneyText of 1234567.891 and of its negative.
  std::u16string_view positive;
  std::u16string_view negative;
};

struct Row {
  std::wstring_view locale;
  // Windows' own data (Windows 10 1903 and later, Windows 11).
  Expected windows;
  // Wine 8 builds its locale data from CLDR, and its negative patterns from
  // CLDR's accounting forms; where that gives other values, they are here.
  std::optional<Expected> wine;
};

// clang-format off
const Row kRows[] = {
    {L"en-NZ", {u'.', u',', u"$", 0, 1, u"$1,234,567.89", u"-$1,234,567.89"},
               Expected{u'.', u',', u"$", 0, 0, u"$1,234,567.89", u"($1,234,567.89)"}},
    // en-US keeps the parentheses of bookkeeping, unlike en_US on Linux (-$N).
    {L"en-US", {u'.', u',', u"$", 0, 0, u"$1,234,567.89", u"($1,234,567.89)"}, std::nullopt},
    {L"de-DE", {u',', u'.', u"€", 3, 8, u"1.234.567,89 €", u"-1.234.567,89 €"}, std::nullopt},
    // Grouped with the narrow no-break space since Windows 10 1903.
    {L"fr-FR", {u',', u'\u202F', u"€", 3, 8, u"1\u202F234\u202F567,89 €", u"-1\u202F234\u202F567,89 €"},
               Expected{u',', u'\u00A0', u"€", 3, 15, u"1\u00A0234\u00A0567,89 €",
                        u"(1\u00A0234\u00A0567,89 €)"}},
    {L"nl-NL", {u',', u'.', u"€", 2, 12, u"€ 1.234.567,89", u"€ -1.234.567,89"},
               Expected{u',', u'.', u"€", 2, 14, u"€ 1.234.567,89", u"(€ 1.234.567,89)"}},
    // Windows writes the yen sign U+00A5; Wine, as glibc, the fullwidth U+FFE5.
    {L"ja-JP", {u'.', u',', u"\u00A5", 0, 1, u"\u00A51,234,567.89", u"-\u00A51,234,567.89"},
               Expected{u'.', u',', u"\uFFE5", 0, 0, u"\uFFE51,234,567.89", u"(\uFFE51,234,567.89)"}},
};
// clang-format on

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::wstring UserLocale() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  return GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0 ? name : L"";
}

std::wstring Wide(const char* text) {
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

std::string Narrow(std::u16string_view text) {
  std::string out;
  for (const char16_t unit : text) {
    if (unit < 0x80) {
      out += char(unit);
    } else {
      char hex[12];
      std::snprintf(hex, sizeof hex, "<U+%04X>", unsigned(unit));
      out += hex;
    }
  }
  return out;
}

TEST(SystemFormatSettings, ReadsTheUserLocale) {
  const char* expected = std::getenv("VARNOK_EXPECTED_LOCALE");
  ASSERT_NE(expected, nullptr) << "VARNOK_EXPECTED_LOCALE names the locale under test";
  // Wine falls back to en-US for a locale it does not know, which would pass
  // the en-US row in every run.
  ASSERT_EQ(UserLocale(), Wide(expected));
  const Row* row = nullptr;
  for (const Row& candidate : kRows) {
    if (candidate.locale == UserLocale()) row = &candidate;
  }
  ASSERT_NE(row, nullptr) << "no row for " << expected;
  const Expected& want = UnderWine() && row->wine ? *row->wine : row->windows;

  const TFormatSettings settings = varnok::SystemFormatSettings();
  EXPECT_EQ(Narrow(std::u16string(1, settings.DecimalSeparator)),
            Narrow(std::u16string(1, want.decimal)));
  EXPECT_EQ(Narrow(std::u16string(1, settings.ThousandSeparator)),
            Narrow(std::u16string(1, want.thousands)));
  EXPECT_EQ(Narrow(settings.CurrencyString), Narrow(want.currency));
  EXPECT_EQ(settings.CurrencyFormat, want.currencyFormat);
  EXPECT_EQ(settings.NegCurrFormat, want.negCurrFormat);
  EXPECT_EQ(Narrow(varnok::MoneyText(12345678910, settings)), Narrow(want.positive));
  EXPECT_EQ(Narrow(varnok::MoneyText(-12345678910, settings)), Narrow(want.negative));
}

}  // namespace
