// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Prints the number settings the program would take from the environment's
// locale, and two money texts written with them, one "name value" pair a line.
// Separators are printed as code points: several locales use blanks that
// would not show.
#include <QString>
#include <clocale>
#include <cstdio>
#include <string>

#include "numbersettings.h"

namespace {

std::string Utf8(const std::u16string& text) {
  return QString::fromStdU16String(text).toStdString();
}

std::string CodePoint(char16_t unit) {
  if (unit == u'\0') return "none";
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(unit));
  return text;
}

}  // namespace

int main() {
  const varnok::TFormatSettings settings = varnok::SystemFormatSettings();
  // Shows that the locale was found: a missing one leaves "C" and the defaults.
  std::printf("monetary %s\n", std::setlocale(LC_MONETARY, nullptr));
  std::printf("decimal %s\n", CodePoint(settings.DecimalSeparator).c_str());
  std::printf("thousands %s\n", CodePoint(settings.ThousandSeparator).c_str());
  std::printf("currency %s\n", Utf8(settings.CurrencyString).c_str());
  std::printf("CurrencyFormat %d\n", settings.CurrencyFormat);
  std::printf("NegCurrFormat %d\n", settings.NegCurrFormat);
  // Seven digits before the separator, so that two thousands separators show.
  std::printf("positive %s\n", Utf8(varnok::MoneyText(12345678910, settings)).c_str());
  std::printf("negative %s\n", Utf8(varnok::MoneyText(-12345678910, settings)).c_str());
  return 0;
}
