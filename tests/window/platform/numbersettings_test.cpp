// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "numbersettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <clocale>
#include <vector>

using varnok::CurrencyPatterns;
using varnok::LconvCurrencyLayout;
using varnok::PatternsFromLconv;
using varnok::SystemFormatSettings;
using varnok::TFormatSettings;

namespace {

// The MoneyText patterns by number, S the symbol and N the amount.
constexpr std::array<const char*, 4> kPositive = {"SN", "NS", "S N", "N S"};
constexpr std::array<const char*, 16> kNegative = {"(SN)", "-SN",  "S-N",   "SN-",  "(NS)", "-NS",
                                                   "N-S",  "NS-",  "-N S",  "-S N", "N S-", "S N-",
                                                   "S -N", "N- S", "(S N)", "(N S)"};

template <std::size_t N>
QString PatternText(const std::array<const char*, N>& patterns, int index) {
  if (index < 0 || index >= int(N)) return QStringLiteral("out of range: %1").arg(index);
  return QString::fromLatin1(patterns[index]);
}

// A locale of our own making, so that the rows do not hang on the system's
// locale data. Texts are in localedef's <Uxxxx> notation.
struct LocaleSource {
  const char* name;
  const char* charmap;
  const char* decimalPoint;
  const char* thousandsSep;
  const char* monThousandsSep;
  const char* currencySymbol;
  LconvCurrencyLayout layout;
};

const std::vector<LocaleSource> kLocales = {
    {"xa.UTF-8", "UTF-8", ",", ".", "<U202F>", "<U20AC>", {0, 1, 0, 1, 1}},
    {"xb.ISO-8859-15", "ISO-8859-15", ",", "<U00A0>", "<U00A0>", "<U20AC>", {1, 0, 1, 0, 4}},
    {"xc.UTF-8", "UTF-8", "<U0001F4B0>", "", "<U0001F4B0>", "<U0001F4B0>kr", {0, 2, 0, 2, 3}},
};

QByteArray SourceText(const LocaleSource& locale) {
  QByteArray text = "comment_char %\nescape_char /\n";
  for (const char* category : {"LC_CTYPE", "LC_COLLATE", "LC_TIME", "LC_MESSAGES"}) {
    text += QByteArray(category) + "\ncopy \"POSIX\"\nEND " + category + "\n";
  }
  const LconvCurrencyLayout& l = locale.layout;
  text += QStringLiteral(
              "LC_NUMERIC\ndecimal_point \"%1\"\nthousands_sep \"%2\"\ngrouping 3\nEND LC_NUMERIC\n"
              "LC_MONETARY\nint_curr_symbol \"XXX \"\ncurrency_symbol \"%3\"\n"
              "mon_decimal_point \"%1\"\nmon_thousands_sep \"%4\"\nmon_grouping 3\n"
              "positive_sign \"\"\nnegative_sign \"-\"\nint_frac_digits 2\nfrac_digits 2\n"
              "p_cs_precedes %5\np_sep_by_space %6\nn_cs_precedes %7\nn_sep_by_space %8\n"
              "p_sign_posn 1\nn_sign_posn %9\nEND LC_MONETARY\n")
              .arg(QLatin1String(locale.decimalPoint), QLatin1String(locale.thousandsSep),
                   QLatin1String(locale.currencySymbol), QLatin1String(locale.monThousandsSep))
              .arg(l.p_cs_precedes)
              .arg(l.p_sep_by_space)
              .arg(l.n_cs_precedes)
              .arg(l.n_sep_by_space)
              .arg(l.n_sign_posn)
              .toLatin1();
  return text;
}

const char* const kLocaleVariables[] = {"LC_ALL", "LANG", "LC_CTYPE", "LC_NUMERIC", "LC_MONETARY"};

}  // namespace

class NumberSettingsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();
  void patternsFromLconv_data();
  void patternsFromLconv();
  void mixedLayouts_data();
  void mixedLayouts();
  void systemSettings_data();
  void systemSettings();

 private:
  QTemporaryDir localeDir_;
  bool haveLocales_ = false;
  QList<QPair<QByteArray, std::optional<QByteArray>>> savedEnvironment_;
};

void NumberSettingsTest::initTestCase() {
  for (const char* name : kLocaleVariables) {
    savedEnvironment_.append(
        {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
  }
  savedEnvironment_.append({"LOCPATH", qEnvironmentVariableIsSet("LOCPATH")
                                           ? std::optional(qgetenv("LOCPATH"))
                                           : std::nullopt});
  QVERIFY(localeDir_.isValid());
  const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
  if (localedef.isEmpty()) return;
  std::vector<std::unique_ptr<QProcess>> builds;
  for (const LocaleSource& locale : kLocales) {
    const QString source = localeDir_.filePath(QString::fromLatin1(locale.name) + ".src");
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SourceText(locale));
    file.close();
    auto& build = builds.emplace_back(std::make_unique<QProcess>());
    // localedef warns about the categories left out and then still writes the
    // locale; whether it did is judged by its files.
    build->start(localedef, {"-c", "-i", source, "-f", QString::fromLatin1(locale.charmap),
                             localeDir_.filePath(QString::fromLatin1(locale.name))});
  }
  haveLocales_ = true;
  for (std::size_t i = 0; i < builds.size(); ++i) {
    builds[i]->waitForFinished(60000);
    const QString made =
        localeDir_.filePath(QString::fromLatin1(kLocales[i].name)) + "/LC_MONETARY";
    if (!QFile::exists(made)) haveLocales_ = false;
  }
  // The system's own folder stays on the path for C.UTF-8.
  qputenv("LOCPATH", QFile::encodeName(localeDir_.path()) + ":/usr/lib/locale");
}

void NumberSettingsTest::cleanup() {
  for (const auto& [name, value] : savedEnvironment_) {
    if (name == "LOCPATH") continue;
    if (value) {
      qputenv(name.constData(), *value);
    } else {
      qunsetenv(name.constData());
    }
  }
  std::setlocale(LC_ALL, "");
}

void NumberSettingsTest::cleanupTestCase() {
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) {
      qputenv(name.constData(), *value);
    } else {
      qunsetenv(name.constData());
    }
  }
  std::setlocale(LC_ALL, "");
}

void NumberSettingsTest::patternsFromLconv_data() {
  QTest::addColumn<int>("precedes");
  QTest::addColumn<int>("sepBySpace");
  QTest::addColumn<int>("signPosn");
  QTest::addColumn<QString>("positive");
  QTest::addColumn<QString>("negative");

  // The positive layout takes the same precedes and sep_by_space as the
  // negative one; with an empty positive sign only sep_by_space 1 spaces it.
  const auto row = [](const char* name, int precedes, int sep, int posn, const char* positive,
                      const char* negative) {
    QTest::newRow(name) << precedes << sep << posn << QString::fromLatin1(positive)
                        << QString::fromLatin1(negative);
  };
  row("parentheses, symbol first", 1, 0, 0, "SN", "(SN)");
  row("parentheses, symbol first, spaced", 1, 1, 0, "S N", "(S N)");
  row("parentheses, symbol first, sign spaced", 1, 2, 0, "SN", "(SN)");  // no sign to part
  row("parentheses, symbol last", 0, 0, 0, "NS", "(NS)");
  row("parentheses, symbol last, spaced", 0, 1, 0, "N S", "(N S)");
  row("parentheses, symbol last, sign spaced", 0, 2, 0, "NS", "(NS)");

  row("sign first, symbol first", 1, 0, 1, "SN", "-SN");
  row("sign first, symbol first, spaced", 1, 1, 1, "S N", "-S N");
  row("sign first, symbol first, sign spaced", 1, 2, 1, "SN", "-SN");  // "- SN" has no pattern
  row("sign first, symbol last", 0, 0, 1, "NS", "-NS");
  row("sign first, symbol last, spaced", 0, 1, 1, "N S", "-N S");
  row("sign first, symbol last, sign spaced", 0, 2, 1, "NS", "-NS");  // "- NS"

  row("sign last, symbol first", 1, 0, 2, "SN", "SN-");
  row("sign last, symbol first, spaced", 1, 1, 2, "S N", "S N-");
  row("sign last, symbol first, sign spaced", 1, 2, 2, "SN", "SN-");  // "SN -"
  row("sign last, symbol last", 0, 0, 2, "NS", "NS-");
  row("sign last, symbol last, spaced", 0, 1, 2, "N S", "N S-");
  row("sign last, symbol last, sign spaced", 0, 2, 2, "NS", "NS-");  // "NS -"

  row("sign before symbol, symbol first", 1, 0, 3, "SN", "-SN");
  row("sign before symbol, symbol first, spaced", 1, 1, 3, "S N", "-S N");
  row("sign before symbol, symbol first, sign spaced", 1, 2, 3, "SN", "-SN");  // "- SN"
  row("sign before symbol, symbol last", 0, 0, 3, "NS", "N-S");
  row("sign before symbol, symbol last, spaced", 0, 1, 3, "N S", "N-S");  // "N -S"
  row("sign before symbol, symbol last, sign spaced", 0, 2, 3, "NS", "N- S");

  row("sign after symbol, symbol first", 1, 0, 4, "SN", "S-N");
  row("sign after symbol, symbol first, spaced", 1, 1, 4, "S N", "S-N");  // "S- N"
  row("sign after symbol, symbol first, sign spaced", 1, 2, 4, "SN", "S -N");
  row("sign after symbol, symbol last", 0, 0, 4, "NS", "NS-");
  row("sign after symbol, symbol last, spaced", 0, 1, 4, "N S", "N S-");
  row("sign after symbol, symbol last, sign spaced", 0, 2, 4, "NS", "NS-");  // "NS -"

  row("none given (CHAR_MAX)", 127, 127, 127, "SN", "-SN");
  row("negative values", -1, -1, -1, "SN", "-SN");
}

void NumberSettingsTest::patternsFromLconv() {
  QFETCH(int, precedes);
  QFETCH(int, sepBySpace);
  QFETCH(int, signPosn);
  QFETCH(QString, positive);
  QFETCH(QString, negative);

  const CurrencyPatterns patterns =
      PatternsFromLconv({precedes, sepBySpace, precedes, sepBySpace, signPosn});
  QCOMPARE(PatternText(kPositive, patterns.CurrencyFormat), positive);
  QCOMPARE(PatternText(kNegative, patterns.NegCurrFormat), negative);
}

void NumberSettingsTest::mixedLayouts_data() {
  QTest::addColumn<LconvCurrencyLayout>("layout");
  QTest::addColumn<QString>("positive");
  QTest::addColumn<QString>("negative");

  // Positive and negative fields that differ, so a field read for the other
  // sign shows.
  const auto row = [](const char* name, LconvCurrencyLayout layout, const char* positive,
                      const char* negative) {
    QTest::newRow(name) << layout << QString::fromLatin1(positive) << QString::fromLatin1(negative);
  };
  row("nl_NL: spaced, sign after symbol parted from it", {1, 1, 1, 2, 4}, "S N", "S -N");
  row("positive spaced, negative not", {0, 1, 0, 0, 1}, "N S", "-NS");
  row("negative spaced, positive not", {1, 0, 1, 1, 1}, "SN", "-S N");
  row("symbol first when positive only", {1, 0, 0, 0, 1}, "SN", "-NS");
  row("symbol first when negative only", {0, 0, 1, 0, 1}, "NS", "-SN");
}

void NumberSettingsTest::mixedLayouts() {
  QFETCH(LconvCurrencyLayout, layout);
  QFETCH(QString, positive);
  QFETCH(QString, negative);

  const CurrencyPatterns patterns = PatternsFromLconv(layout);
  QCOMPARE(PatternText(kPositive, patterns.CurrencyFormat), positive);
  QCOMPARE(PatternText(kNegative, patterns.NegCurrFormat), negative);
}

void NumberSettingsTest::systemSettings_data() {
  QTest::addColumn<QStringList>("environment");
  QTest::addColumn<bool>("ownLocales");
  QTest::addColumn<QString>("monetaryLocale");
  QTest::addColumn<QChar>("decimal");
  QTest::addColumn<QChar>("thousands");
  QTest::addColumn<QString>("currency");
  QTest::addColumn<int>("currencyFormat");
  QTest::addColumn<int>("negCurrFormat");

  const TFormatSettings defaults;
  const auto fallback = [&defaults](const char* name, const char* locale, const char* reported) {
    QTest::newRow(name) << QStringList{QStringLiteral("LC_ALL=") + QLatin1String(locale)} << false
                        << QString::fromLatin1(reported) << QChar(defaults.DecimalSeparator)
                        << QChar(defaults.ThousandSeparator)
                        << QString::fromStdU16String(defaults.CurrencyString)
                        << defaults.CurrencyFormat << defaults.NegCurrFormat;
  };
  fallback("C has no currency: defaults", "C", "C");
  fallback("POSIX has no currency: defaults", "POSIX", "C");
  fallback("C.UTF-8 has no currency: defaults", "C.UTF-8", "C.UTF-8");

  QTest::newRow("UTF-8 texts, money grouping over general grouping")
      << QStringList{"LC_ALL=xa.UTF-8"} << true << "xa.UTF-8" << QChar(u',') << QChar(u'\u202F')
      << QStringLiteral("€") << 3 << 8;
  QTest::newRow("Latin-9 texts") << QStringList{"LC_ALL=xb.ISO-8859-15"} << true << "xb.ISO-8859-15"
                                 << QChar(u',') << QChar(u'\u00A0') << QStringLiteral("€") << 0
                                 << 2;
  QTest::newRow("separators of two UTF-16 units fall back")
      << QStringList{"LC_ALL=xc.UTF-8"} << true << "xc.UTF-8" << QChar(u'.') << QChar(u'\0')
      << QStringLiteral("\U0001F4B0kr") << 1 << 13;
  // The money texts are Latin-9 bytes while LC_CTYPE reads UTF-8.
  QTest::newRow("money category in another charset")
      << QStringList{"LANG=xa.UTF-8", "LC_MONETARY=xb.ISO-8859-15"} << true << "xb.ISO-8859-15"
      << QChar(u',') << QChar(u'\u00A0') << QStringLiteral("€") << 0 << 2;
}

void NumberSettingsTest::systemSettings() {
  QFETCH(QStringList, environment);
  QFETCH(bool, ownLocales);
  QFETCH(QString, monetaryLocale);
  QFETCH(QChar, decimal);
  QFETCH(QChar, thousands);
  QFETCH(QString, currency);
  QFETCH(int, currencyFormat);
  QFETCH(int, negCurrFormat);

  if (ownLocales && !haveLocales_) QSKIP("localedef could not build the test locales");
  for (const char* name : kLocaleVariables) qunsetenv(name);
  for (const QString& assignment : environment) {
    const QStringList parts = assignment.split(u'=');
    qputenv(parts[0].toLatin1().constData(), parts[1].toLatin1());
  }

  const TFormatSettings settings = SystemFormatSettings();
  QCOMPARE(QString::fromLatin1(std::setlocale(LC_MONETARY, nullptr)), monetaryLocale);
  QCOMPARE(QChar(settings.DecimalSeparator), decimal);
  QCOMPARE(QChar(settings.ThousandSeparator), thousands);
  QCOMPARE(QString::fromStdU16String(settings.CurrencyString), currency);
  QCOMPARE(settings.CurrencyFormat, currencyFormat);
  QCOMPARE(settings.NegCurrFormat, negCurrFormat);
}

QTEST_GUILESS_MAIN(NumberSettingsTest)
#include "numbersettings_test.moc"
