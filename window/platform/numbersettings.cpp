#include "numbersettings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <locale.h>

#include <clocale>
#include <cstring>
#include <cwchar>

#if !defined(__STDC_ISO_10646__)
#error "locale texts are turned into UTF-16 through wchar_t, which must hold Unicode code points"
#endif
static_assert(sizeof(wchar_t) == 4, "wchar_t holds one code point, not a UTF-16 unit");
#endif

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

std::optional<char16_t> SingleUnit(const std::optional<std::u16string>& text) {
  if (!text || text->size() != 1) return std::nullopt;
  return (*text)[0];
}

#ifndef _WIN32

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

#else

std::optional<std::u16string> LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  const int length =
      GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buffer, int(std::size(buffer)));
  if (length <= 0) return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length - 1);
}

int LocaleNumber(LCTYPE type, int fallback) {
  DWORD value = 0;
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type | LOCALE_RETURN_NUMBER,
                      reinterpret_cast<LPWSTR>(&value), sizeof(value) / sizeof(wchar_t)) == 0) {
    return fallback;
  }
  return static_cast<int>(value);
}

#endif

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

TFormatSettings SystemFormatSettings() {
  TFormatSettings settings;
#ifdef _WIN32
  const auto currency = LocaleText(LOCALE_SCURRENCY);
  if (!currency || currency->empty()) return TFormatSettings{};
  settings.CurrencyString = *currency;
  settings.DecimalSeparator = SingleUnit(LocaleText(LOCALE_SDECIMAL)).value_or(u'.');
  // The general separator, as the platform's own format settings take it.
  settings.ThousandSeparator = SingleUnit(LocaleText(LOCALE_STHOUSAND)).value_or(u'\0');
  settings.CurrencyFormat = LocaleNumber(LOCALE_ICURRENCY, 0);
  settings.NegCurrFormat = LocaleNumber(LOCALE_INEGCURR, 1);
#else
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
#endif
  return settings;
}

}  // namespace varnok
