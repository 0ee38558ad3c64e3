// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "calculatorengine.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <string_view>

#include "utf.h"

namespace varnok {
namespace {

// Checks the calculator engine without a window. Scripts of key captions go through
// Calculator::Type to the engine's Press, and the engine reports back to FakeDisplay, where the
// tests read number, formula line, memory signs and beeps. Most tests are tables with a new
// Calculator per row, so no pending operation or memory content reaches the next one. The later
// tests hand whole texts to Feed and compare the accepted keys with the formula line.
TFormatSettings WithSeparator(char16_t decimalSeparator) {
  TFormatSettings settings;
  settings.DecimalSeparator = decimalSeparator;
  return settings;
}

// Records what the engine last told the screen.
class FakeDisplay : public CalculatorDisplay {
 public:
  // Texts are kept as UTF-8 so that they compare with plain string literals and print readably in
  // a failure.
  void ShowNumber(std::u16string_view text) override { number = Utf16ToUtf8(text); }
  void ShowFormula(std::u16string_view text) override { formula = Utf16ToUtf8(text); }
  void ShowMemoryHeld(bool held) override { memoryHeld = held; }
  void ShowMemoryKeys(bool shown) override { memoryKeys = shown; }
  // Beeps add up over the life of the calculator, while the other calls overwrite the previous
  // value. A test that beeps twice therefore expects 2.
  void Beep() override { ++beeps; }

  std::string number;
  std::string formula;
  bool memoryHeld = false;
  bool memoryKeys = false;
  int beeps = 0;
};

// Joins an engine to a recording display and lets a test write key presses as a short script. Both
// members are public so that tests can look at them directly.
class Calculator {
 public:
  explicit Calculator(char16_t decimalSeparator = u'.')
      : engine(display, WithSeparator(decimalSeparator)) {
    // Number() reads the last character of the display text, so the fake display must hold a text
    // even when a test presses no key.
    engine.Refresh();
  }

  // Presses the keys of a script: blank-separated tokens, each a key's
  // caption or a run of digits and separators typed one by one. Returns the
  // captions of the accepted keys, blank-separated.
  std::string Type(std::string_view script) {
    std::string accepted;
    // A refused key returns false from Press and is left out of the list. That is how tests tell
    // refusal from acceptance.
    auto press = [&](TCalculatorButton button) {
      if (!engine.Press(button)) return;
      if (!accepted.empty()) accepted += ' ';
      accepted += Utf16ToUtf8(ButtonCaption(button, engine.Settings()));
    };
    while (!script.empty()) {
      const auto blank = script.find(' ');
      const std::string_view token = script.substr(0, blank);
      // Drops the token and the blank after it. The last token has no blank behind it, so the rest
      // of the script goes.
      script.remove_prefix(blank == std::string_view::npos ? script.size() : blank + 1);
      // Two blanks in a row give an empty token, which is no key.
      if (token.empty()) continue;
      // Captions are tried first, so that +/- and 1/x are pressed as one key. A token such as 12.5
      // is no caption and is typed character by character.
      if (const TCalculatorButton button = ByCaption(token); button != ccNone) {
        press(button);
        continue;
      }
      for (const char c : token) {
        const TCalculatorButton button = ButtonForCharacter(c, engine.Settings());
        // Records the failure and carries on. The press that follows does nothing, because the
        // engine refuses ccNone.
        if (button == ccNone) ADD_FAILURE() << "no key for '" << c << "' in " << token;
        press(button);
      }
    }
    return accepted;
  }

  // The display without its trailing blank, which every display text has.
  std::string Number() const {
    EXPECT_EQ(display.number.back(), ' ') << display.number;
    // What was pushed to the display and what DisplayText returns have to agree at every reading.
    EXPECT_EQ(display.number, Utf16ToUtf8(engine.DisplayText()));
    return display.number.substr(0, display.number.size() - 1);
  }

  FakeDisplay display;
  TCalculatorEngine engine;

 private:
  // Compares the caption of one key code after another, from the one after ccNone up to ccMToggle;
  // a key with a code outside that range would not be found. Captions are asked for with the
  // engine's settings because the separator key's caption follows them. Returns ccNone when
  // nothing matches.
  TCalculatorButton ByCaption(std::string_view caption) const {
    for (int code = ccNone + 1; code <= ccMToggle; ++code) {
      const auto button = static_cast<TCalculatorButton>(code);
      if (Utf16ToUtf8(ButtonCaption(button, engine.Settings())) == caption) return button;
    }
    return ccNone;
  }
};

TEST(CalculatorEngine, StartsAtZero) {
  Calculator calculator;
  EXPECT_EQ(calculator.Number(), "0");
  EXPECT_EQ(calculator.display.formula, "");
  EXPECT_FALSE(calculator.display.memoryHeld);
  EXPECT_FALSE(calculator.display.memoryKeys);
}

// Each row is a complete session from power-on. In "2 + 3 = 7 =" the last operation, + 3, is
// applied to the new 7 and gives 10. In "50 + 10 % =" the 10 becomes 10 % of 50, which is 5,
// before it is added. After * there is no such reference: 10 % is 0.1 and the result is 5. The
// root of 2 rounds to 1.41421356237310 at fifteen digits and loses its last zero.
TEST(CalculatorEngine, KeystrokeScripts) {
  const struct {
    const char* script;
    const char* display;
    // Goes into the trace together with the script, so a failing row explains itself.
    const char* why;
  } rows[] = {
      {"7 + 3 = =", "13", "a repeated = adds the last operand again"},
      {"2 + 3 = =", "8", "the same with other figures"},
      {"1 + 2 * 3 =", "9", "immediate execution, left to right"},
      {"1 + 2 *", "3", "an operator shows the running result"},
      {"5 + * 2 =", "10", "an operator right after another replaces it"},
      {"2 + =", "4", "= without a second operand takes the display"},
      {"2 + 3 = 7 =", "10", "= on a new entry repeats the last operation on it"},
      {"2 + 3 = * 4 =", "20", "a result goes on as the first operand"},
      {"10 - 4 = =", "2", "repeated subtraction"},
      {"3 - 5 =", "-2", "negative result"},
      {"50 + 10 % =", "55", "% after + is a percentage of the first operand"},
      {"50 - 10 % =", "45", "% after -"},
      {"50 + 10 %", "5", "% shows the percentage at once"},
      {"50 * 10 % =", "5", "% after * is a fraction"},
      {"50 / 10 % =", "500", "% after /"},
      {"10 %", "0.1", "% without an operation is a fraction"},
      {"9 Sqrt", "3", "square root of the entry at once"},
      {"2 Sqrt", "1.4142135623731", "fifteen significant digits, trailing zero dropped"},
      {"4 1/x", "0.25", "reciprocal of the entry at once"},
      {"2 + 8 1/x =", "2.125", "a function result is the operand"},
      {"5 +/-", "-5", "change sign of the entry"},
      {"5 +/- 1", "-51", "the sign stays while typing goes on"},
      {"2 + 3 = +/-", "-5", "change sign of a result"},
      {"+/- +/-", "0", "zero never shows a minus sign"},
      {"0.1 + 0.2 =", "0.3", "the display rounds to fifteen digits"},
      {"1 / 3 =", "0.333333333333333", "fifteen significant digits"},
      {"2 / 3 =", "0.666666666666667", "the fifteenth digit is rounded"},
      {"1 / 3 * 3 =", "1", "extended arithmetic inside"},
      {"999999999999999 * 999999999999999 =", "9.99999999999998E29", "scientific beyond 15 digits"},
      {"1 / 100000 =", "1E-5", "scientific below 0.0001"},
      {"123456789012345 6", "123456789012345", "the sixteenth digit is refused"},
      {"0.123456789012345", "0.123456789012345", "a lone zero before the separator is not counted"},
      {"1.2.3", "1.23", "a second separator is refused"},
      {"0 0 7", "7", "no leading zeros"},
      {". 5", "0.5", "a separator first starts with 0"},
      {"12.", "12.", "the separator shows while typing"},
      {"12. +", "12", "and goes once the entry is done"},
      {"123 BSp", "12", "BSp removes the last digit"},
      {"1.5 BSp", "1.", "the separator stays until a BSp of its own"},
      {"1 BSp", "0", "removing the only digit leaves 0"},
      {"5 +/- BSp", "0", "and drops the sign with it"},
      {"2 + 3 = BSp", "5", "BSp does not touch a result"},
      {"2 + 5 CE 3 =", "5", "CE clears the entry only"},
      {"2 + CE =", "2", "CE leaves 0 as the operand"},
      {"1 + 2 C", "0", "C clears the display"},
      {"1 + 2 C 3 =", "3", "C drops the pending operation"},
      {"2 + 3 = C 4 =", "4", "C drops the repeated operation"},
      {"<< M 5", "5", "Close and M do not touch the number"},
      {"5 MS C MR", "5", "the memory survives C"},
      {"5 M+ M+ MR", "10", "M+ adds the display"},
      {"5 MS 2 M- MR", "3", "M- subtracts the display"},
      {"5 MS MC MR", "0", "MC clears the memory"},
      {"5 MS 2 + MR =", "7", "MR gives the operand"},
      {"3.50 MS", "3.5", "a memory key ends the entry"},
      {"3 MS 4", "4", "typing after MS starts a new entry"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.script) + ": " + row.why);
    Calculator calculator;
    calculator.Type(row.script);
    EXPECT_EQ(calculator.Number(), row.display);
  }
}

// The first = after * multiplies the entry by itself, and each further one multiplies by it again.
// Six of them on 999999999999999 give its seventh power, about 1E105. In the memory rows five give
// about 1E90, and * 6000000000 makes that about 6E99, which is still accepted; adding it to itself
// in the memory gives about 1.2E100 and fails.
TEST(CalculatorEngine, FailuresShowTheErrorMark) {
  const struct {
    const char* script;
    const char* why;
  } rows[] = {
      {"1 / 0 =", "division by zero"},
      {"1 / 0 +", "division by zero through the next operator"},
      {"4 +/- Sqrt", "square root of a negative number"},
      {"0 1/x", "reciprocal of zero"},
      {"0 / 0 =", "zero by zero"},
      {"999999999999999 * = = = = = =", "a product of 1E105 passes the limit"},
      {"1 / 0.000000000000001 = = = = = = =", "a quotient of 1E105 passes the limit"},
      {"0.000000000000001 * = = = = = = 1/x", "a reciprocal of 1E105 passes the limit"},
      {"999999999999999 * = = = = = * 6000000000 = MS M+", "a memory beyond the limit"},
      {"999999999999999 * = = = = = * 6000000000 = +/- MS M+", "the same, negative"},
      {"999999999999999 * = = = = = * 6000000000 = MS +/- M-", "M- beyond the limit"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.script) + ": " + row.why);
    Calculator calculator;
    // Floating-point exception flags stay set until they are cleared, so those left by earlier
    // work would spoil the check at the end of the row.
    std::feclearexcept(FE_ALL_EXCEPT);
    calculator.Type(row.script);
    EXPECT_EQ(calculator.Number(), "******");
    EXPECT_TRUE(calculator.engine.HasError());
    // A failure beeps once, even where the key was accepted.
    EXPECT_EQ(calculator.display.beeps, 1);
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID))
        << "each failure is found before the operation";
  }
}

// The counterpart to the memory rows above: the same product without the memory step is shown as a
// number. The sixth power of 999999999999999 is slightly below 1E90, hence 5.99999999999996E99 and
// not 6E99.
TEST(CalculatorEngine, ResultsJustBelowTheLimitAreKept) {
  Calculator calculator;
  calculator.Type("999999999999999 * = = = = = * 6000000000 =");
  EXPECT_EQ(calculator.Number(), "5.99999999999996E99");
}

// The reciprocal of a number near the smallest extended value would not even
// fit the extended format: it must be refused before dividing.
TEST(CalculatorEngine, ReciprocalOfATinyNumberFailsWithoutOverflow) {
  Calculator calculator;
  calculator.Type("0.000000000000001 *");
  // Starting from 1E-15, 329 repeats give about 1E-4950. That still fits the 80-bit extended
  // format as a denormal number, whereas its reciprocal, 1E4950, is beyond the largest value of
  // about 1.2E4932.
  for (int i = 0; i < 329; ++i) calculator.Type("=");
  // Had the product shrunk to 0, the next key would fail as the reciprocal of zero and the test
  // would prove nothing about tiny numbers.
  ASSERT_NE(calculator.Number(), "0");
  // Cleared only after the multiplications, so that just the reciprocal is judged.
  std::feclearexcept(FE_ALL_EXCEPT);
  calculator.Type("1/x");
  EXPECT_EQ(calculator.Number(), "******");
  EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID));
}

// The 7 is stored before the failure so that the end of the row can show it again: the mark blocks
// the memory keys but does not empty the memory.
TEST(CalculatorEngine, UnderErrorOnlyClearWorks) {
  const struct {
    const char* key;
    const char* why;
  } rows[] = {
      {"5", "a digit"},       {".", "the separator"}, {"+", "an operator"}, {"=", "equals"},
      {"Sqrt", "a function"}, {"BSp", "BSp"},         {"CE", "CE"},         {"MS", "a memory key"},
      {"MR", "recall"},       {"<<", "Close"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    Calculator calculator;
    calculator.Type("7 MS 1 / 0 =");
    // Saved before the key is tried, because a refused key must leave the formula line untouched.
    const std::string formula = calculator.display.formula;
    EXPECT_EQ(calculator.Type(row.key), "") << "no key but C is accepted";
    EXPECT_EQ(calculator.display.beeps, 2) << "the failure and the key each beep once";
    EXPECT_EQ(calculator.Number(), "******");
    EXPECT_EQ(calculator.display.formula, formula);
    // Close is refused as long as the mark stands and accepted straight after C.
    EXPECT_EQ(calculator.Type("C <<"), "C <<");
    EXPECT_EQ(calculator.Number(), "0");
    EXPECT_EQ(calculator.Type("MR"), "MR") << "the memory survives the error and C";
    EXPECT_EQ(calculator.Number(), "7");
  }
}

// The = is what causes the failure, yet Press reports it as accepted and it appears in the formula
// line. Only keys that come after it are refused.
TEST(CalculatorEngine, TheFailingKeyIsAcceptedAndListed) {
  Calculator calculator;
  EXPECT_EQ(calculator.Type("1 / 0 ="), "1 / 0 =");
  EXPECT_EQ(calculator.display.formula, "1 / 0 =");
}

// M is the exception under the error mark: Press returns false for it and the formula ignores it,
// but the memory keys still show and hide, and the only beep is the one from the failure.
TEST(CalculatorEngine, UnderErrorMStillTogglesTheMemoryKeysQuietly) {
  Calculator calculator;
  calculator.Type("1 / 0 =");
  EXPECT_EQ(calculator.Type("M"), "");
  EXPECT_TRUE(calculator.display.memoryKeys);
  EXPECT_EQ(calculator.display.beeps, 1);
  calculator.Type("M");
  EXPECT_FALSE(calculator.display.memoryKeys);
}

// Refusal and beep go together in these rows. "1 BSp BSp" shows the border: the first BSp takes
// the 1 away and is accepted, the second finds the entry at 0 and is refused.
TEST(CalculatorEngine, RefusedKeysBeepAndAreNotReported) {
  const struct {
    const char* script;
    const char* accepted;
    int beeps;
    const char* why;
  } rows[] = {
      {"123456789012345 6", "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5", 1, "a sixteenth digit"},
      {"1.2.3", "1 . 2 3", 1, "a second separator"},
      {"BSp", "", 1, "BSp with nothing typed"},
      {"2 + 3 = BSp", "2 + 3 =", 1, "BSp on a result"},
      {"1 BSp BSp", "1 BSp", 1, "BSp once the entry is back at 0"},
      {"0 0 +/- +/-", "0 0 +/- +/-", 0, "keys that change nothing visible are still accepted"},
      {"<< M M C CE", "<< M M C CE", 0, "keys outside the arithmetic"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.script) + ": " + row.why);
    Calculator calculator;
    EXPECT_EQ(calculator.Type(row.script), row.accepted);
    EXPECT_EQ(calculator.display.beeps, row.beeps);
  }
}

// Values that stand for no key are turned away by the return value alone, without the beep a
// refused real key gives.
TEST(CalculatorEngine, NoKeyIsRefusedQuietly) {
  Calculator calculator;
  EXPECT_FALSE(calculator.engine.Press(ccNone));
  EXPECT_FALSE(calculator.engine.Press(static_cast<TCalculatorButton>(31)));
  EXPECT_EQ(calculator.display.beeps, 0);
}

// The line lists accepted keys in the order pressed and is no record of the sum: in "1 BSp 2 CE 3"
// the removed digits remain, giving 1 2 3. C empties the line and is not listed itself.
TEST(CalculatorEngine, FormulaLine) {
  const struct {
    const char* script;
    const char* formula;
    const char* why;
  } rows[] = {
      {"1 + 2 =", "1 + 2 =", "each key's caption, blank-separated"},
      {"12.5 * 2 =", "1 2 . 5 * 2 =", "digits one by one"},
      {"9 Sqrt 1/x +/- %", "9 Sqrt 1/x +/- %", "functions"},
      {"5 MS MR M+ M- MC", "5 MS MR M+ M- MC", "memory keys"},
      {"1 BSp 2 CE 3", "1 2 3", "BSp and CE are not listed"},
      {"<< M 5", "5", "nor Close and M"},
      {"7 + C 2", "2", "C starts the line afresh"},
      {"1.2.3", "1 . 2 3", "refused keys are not listed"},
      {"1 / 0 = 5 +", "1 / 0 =", "nor keys under the error mark"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.script) + ": " + row.why);
    Calculator calculator;
    calculator.Type(row.script);
    EXPECT_EQ(calculator.display.formula, row.formula);
    // The text the engine returns must match the one it last sent to the display.
    EXPECT_EQ(Utf16ToUtf8(calculator.engine.FormulaText()), row.formula);
  }
}

// The memory counts as held when its content is not zero. 5 M+ 5 M- brings it back to 0 and
// storing 0 does not set it, while -5 does. Neither C nor an error with C after it changes that.
TEST(CalculatorEngine, MemoryHeldFollowsTheMemory) {
  const struct {
    const char* script;
    bool held;
  } rows[] = {
      {"5 MS", true},     {"5 MS MC", false},       {"5 M+ 5 M-", false},      {"0 MS", false},
      {"5 +/- M+", true}, {"5 MS 1 / 0 = C", true}, {"5 MS +/- +/- MS", true}, {"5 +/- M- C", true},
      {"M+", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.script);
    Calculator calculator;
    calculator.Type(row.script);
    EXPECT_EQ(calculator.display.memoryHeld, row.held);
    EXPECT_EQ(calculator.engine.MemoryHeld(), row.held);
  }
}

// Shown and hidden by M alone; C resets the calculation but not this switch.
TEST(CalculatorEngine, MTogglesTheMemoryKeys) {
  Calculator calculator;
  calculator.Type("M");
  EXPECT_TRUE(calculator.display.memoryKeys);
  calculator.Type("C");
  EXPECT_TRUE(calculator.display.memoryKeys) << "C leaves the memory keys as they are";
  calculator.Type("M");
  EXPECT_FALSE(calculator.display.memoryKeys);
}

// The point stays usable as a second way to type the separator. In "1,2.3" it is therefore
// refused, because the entry already has a comma, and the digits run on to 1,23.
TEST(CalculatorEngine, CommaSeparator) {
  const struct {
    const char* script;
    const char* display;
    const char* why;
  } rows[] = {
      {"1,5 + 1 =", "2,5", "typed and shown with the locale's separator"},
      {"1.5", "1,5", "a typed point is the separator too"},
      {"1,2.3", "1,23", "and counts as the second separator"},
      {"1 / 8 =", "0,125", "results use it"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.script) + ": " + row.why);
    Calculator calculator(u',');
    calculator.Type(row.script);
    EXPECT_EQ(calculator.Number(), row.display);
  }
}

// The settings change while 1. is half typed. The entry is shown with the comma at once and typing
// goes on from there, so 5 + 1 = gives 2,5.
TEST(CalculatorEngine, NewSettingsChangeTheEntrysSeparator) {
  Calculator calculator;
  calculator.Type("1.");
  calculator.engine.SetSettings(WithSeparator(u','));
  EXPECT_EQ(calculator.Number(), "1,");
  calculator.Type("5 + 1 =");
  EXPECT_EQ(calculator.Number(), "2,5");
}

// Feed starts from a cleared calculator, skips characters that are no key and presses the others
// in turn. With a comma as separator, "1.234,5" becomes 1,2345, since the point is taken first and
// the later comma is refused. In "100+10%=" the percentage is 10 % of 100, so the result is 110.
// After the failure in "8/0=4" the 4 is no longer pressed.
TEST(CalculatorEngine, Feed) {
  const struct {
    const char* before;
    const char* text;
    char16_t separator;
    const char* display;
    const char* accepted;
    const char* why;
  } rows[] = {
      {"", "12+3=", u'.', "15", "1 2 + 3 =", "a whole calculation"},
      {"", "$19.99", u'.', "19.99", "1 9 . 9 9", "the dollar sign is skipped"},
      {"", "1,234.5", u'.', "1234.5", "1 2 3 4 . 5", "thousands separators are skipped"},
      {"", "1 234,5", u',', "1234,5", "1 2 3 4 , 5", "the locale's separator is taken"},
      {"", "1.234,5", u',', "1,2345", "1 , 2 3 4 5", "a point is always a separator"},
      {"", "100+10%=", u'.', "110", "1 0 0 + 1 0 % =", "percent and equals"},
      {"", "abc", u'.', "0", "", "no accepted character leaves 0"},
      {"7 + 2", "5", u'.', "5", "5", "the pending operation is dropped"},
      {"7 + 2", "=", u'.', "0", "=", "and so is the entry"},
      {"1 / 0 =", "5", u'.', "5", "5", "the error mark is cleared"},
      {"1 / 0 =", "x", u'.', "0", "", "even by text without any key"},
      {"", "8/0=4", u'.', "******", "8 / 0 =", "a failure stops the rest"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.text) + ": " + row.why);
    Calculator calculator(row.separator);
    calculator.Type(row.before);
    std::string accepted;
    // The callback is told only the accepted keys, in order, which is why its list can be compared
    // with the formula line.
    calculator.engine.Feed(Utf8ToUtf16(row.text), [&](TCalculatorButton button) {
      if (!accepted.empty()) accepted += ' ';
      accepted += Utf16ToUtf8(ButtonCaption(button, calculator.engine.Settings()));
    });
    EXPECT_EQ(calculator.Number(), row.display);
    EXPECT_EQ(accepted, row.accepted);
    EXPECT_EQ(calculator.display.formula, row.accepted) << "the formula starts afresh";
  }
}

// An empty text does not even clear, unlike a text without any usable character such as "abc". The
// pending 7 + 2 is still there, and = gives 9.
TEST(CalculatorEngine, FeedingEmptyTextChangesNothing) {
  Calculator calculator;
  calculator.Type("7 + 2");
  calculator.engine.Feed(u"", [](TCalculatorButton) { ADD_FAILURE() << "no key is pressed"; });
  EXPECT_EQ(calculator.Number(), "2");
  calculator.Type("=");
  EXPECT_EQ(calculator.Number(), "9");
  EXPECT_EQ(calculator.display.formula, "7 + 2 =");
}

// Feeding drops a pending calculation but not the stored 4. The + fed last stays pending for the
// keys that follow, so recalling the memory gives 1 + 4.
TEST(CalculatorEngine, FeedKeepsTheMemory) {
  Calculator calculator;
  calculator.Type("4 MS");
  // Keys are accepted here with no callback to tell, so Feed has to manage without one.
  calculator.engine.Feed(u"1+", nullptr);
  calculator.Type("MR =");
  EXPECT_EQ(calculator.Number(), "5");
}

}  // namespace
}  // namespace varnok
