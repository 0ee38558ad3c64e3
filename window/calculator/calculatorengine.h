// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The pocket calculator's arithmetic and state, without any widget: it reaches
// the screen only through CalculatorDisplay, so keystroke scripts drive it in
// tests through a fake display.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "extended.h"
#include "number_text.h"

namespace varnok {

// The keys, with the codes the calculator reports for them.
enum TCalculatorButton : int {
  ccNone = 0,
  ccBack = 1,
  ccClearEntry = 2,
  ccClear = 3,
  ccAdd = 4,
  ccSub = 5,
  ccMul = 6,
  ccDiv = 7,
  cc0 = 8,
  cc1,
  cc2,
  cc3,
  cc4,
  cc5,
  cc6,
  cc7,
  cc8,
  cc9 = 17,
  ccDecimal = 18,
  ccEqual = 19,
  ccInvert = 20,
  ccChangeSign = 21,
  ccPercent = 22,
  ccSqrt = 23,
  ccMemClear = 24,
  ccMemRecall = 25,
  ccMemStore = 26,
  ccMemAdd = 27,
  ccMemSub = 28,
  ccClose = 29,
  ccMToggle = 30,
};

// Results of this magnitude or more are refused with the error mark: far
// enough below the extended range that no sum, product or percentage of two
// kept values can overflow, and small enough that the display line always
// has room for them.
inline constexpr Extended kCalculatorLimit = 1e100L;

// The most digits an entry may have, as many as the display shows.
inline constexpr int kCalculatorDigits = 15;

// The caption on the key and in the formula line; the decimal key's is the
// settings' decimal separator, ccNone's is empty. Never throws.
std::u16string ButtonCaption(TCalculatorButton button, const TFormatSettings& settings);

// The key that typing or pasting the character presses: digits, ".", the
// settings' decimal separator, + - * / % and =; ccNone for any other.
TCalculatorButton ButtonForCharacter(char16_t character, const TFormatSettings& settings);

// What the engine tells the screen. Each call carries the whole new state of
// its part, so a display may simply show what it last received.
class CalculatorDisplay {
 public:
  virtual ~CalculatorDisplay() = default;
  // The display line: the number or the error mark, followed by one blank.
  virtual void ShowNumber(std::u16string_view text) = 0;
  // The captions of the keys listed since the last clear, separated by blanks.
  virtual void ShowFormula(std::u16string_view text) = 0;
  // Whether the memory holds a value other than zero ("MC" and "MR" are grey
  // while it does not).
  virtual void ShowMemoryHeld(bool held) = 0;
  virtual void ShowMemoryKeys(bool shown) = 0;
  virtual void Beep() = 0;
};

// Immediate execution from left to right in extended arithmetic, with a
// memory. Every result is checked before it is kept: a failure (division by
// zero, square root of a negative number, a magnitude of kCalculatorLimit or
// more) shows the error mark, after which only "C" (and "M") work. Never
// throws; never holds an infinity or a NaN.
class TCalculatorEngine {
 public:
  TCalculatorEngine(CalculatorDisplay& display, const TFormatSettings& settings);

  // Sends the whole state to the display.
  void Refresh();

  // The separator of an entry being typed changes along.
  void SetSettings(const TFormatSettings& settings);
  const TFormatSettings& Settings() const { return settings_; }

  // Carries out the key; returns whether it was accepted. A refused key
  // beeps, except ccNone, and "M" under the error mark, which still shows or
  // hides the memory keys.
  bool Press(TCalculatorButton button);

  // As "C": display 0, no pending or repeated operation, nothing entered, no
  // error, empty formula; the memory and its keys stay.
  void Reset();

  // The paste: for a non-empty text, Reset, then each character that
  // ButtonForCharacter maps presses its key; `accepted` runs after every
  // accepted one. An empty text changes nothing.
  void Feed(std::u16string_view text, const std::function<void(TCalculatorButton)>& accepted);

  std::u16string DisplayText() const;
  const std::u16string& FormulaText() const { return formula_; }
  bool HasError() const { return error_; }
  bool MemoryHeld() const { return memory_ != 0; }
  bool MemoryKeysShown() const { return memoryKeysShown_; }
  void SetMemoryKeysShown(bool shown);

 private:
  bool Carry(TCalculatorButton button);
  bool TypeDigit(int digit);
  bool TypeDecimal();
  bool Backspace();
  void StartEntry();
  void Operator(TCalculatorButton op);
  void Equal();
  void Percent();
  void SetOperand(Extended value);
  void Fail();
  void ShowNumber();

  CalculatorDisplay& display_;
  TFormatSettings settings_;

  Extended value_ = 0;        // the number on the display
  Extended accumulator_ = 0;  // the first operand of the pending operation
  TCalculatorButton pending_ = ccNone;
  // After "=", a further "=" applies this operation with this operand again.
  TCalculatorButton repeatOp_ = ccNone;
  Extended repeatOperand_ = 0;
  // The display holds an operand given after the last operator (typed,
  // recalled or a function's result); without one, an operator key replaces
  // the pending operation.
  bool operandGiven_ = false;
  bool typing_ = false;
  bool entryNegative_ = false;
  std::u16string entry_;  // digits and at most one separator, without the sign
  bool error_ = false;

  Extended memory_ = 0;
  bool memoryKeysShown_ = false;
  std::u16string formula_;
};

}  // namespace varnok
