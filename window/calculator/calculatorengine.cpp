// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "calculatorengine.h"

#include <array>
#include <cmath>
#include <optional>

#include "minutes.h"

namespace varnok {
namespace {

constexpr std::u16string_view kErrorMark = u"******";

constexpr std::array<std::u16string_view, ccMToggle + 1> kCaptions = {
    u"",  u"BSp",  u"CE", u"C",  u"+",  u"-",  u"*",  u"/",  u"0", u"1",   u"2",
    u"3", u"4",    u"5",  u"6",  u"7",  u"8",  u"9",  u"",   u"=", u"1/x", u"+/-",
    u"%", u"Sqrt", u"MC", u"MR", u"MS", u"M+", u"M-", u"<<", u"M"};

// Keys that only manage the calculator itself, or undo typing, are left out
// of the formula line.
bool Listed(TCalculatorButton button) {
  switch (button) {
    case ccClose:
    case ccMToggle:
    case ccBack:
    case ccClearEntry:
    case ccClear:
      return false;
    default:
      return true;
  }
}

std::optional<Extended> Kept(Extended result) {
  if (!(std::fabs(result) < kCalculatorLimit)) return std::nullopt;
  return result;
}

// a op b, or nothing when the result may not be kept. Operands are always
// below kCalculatorLimit, so only a quotient can leave the extended range.
std::optional<Extended> Apply(TCalculatorButton op, Extended a, Extended b) {
  switch (op) {
    case ccAdd:
      return Kept(a + b);
    case ccSub:
      return Kept(a - b);
    case ccMul:
      return Kept(a * b);
    case ccDiv:
      if (b == 0) return std::nullopt;
      if (a == 0) return Extended{0};
      // The quotient is at least 2^(difference - 1): past 2^400 it is far
      // beyond the limit, below it the division cannot overflow.
      if (std::ilogb(a) - std::ilogb(b) > 400) return std::nullopt;
      return Kept(a / b);
    default:
      return b;
  }
}

}  // namespace

std::u16string ButtonCaption(TCalculatorButton button, const TFormatSettings& settings) {
  if (button == ccDecimal) return std::u16string(1, settings.DecimalSeparator);
  if (button < ccNone || button > ccMToggle) return {};
  return std::u16string(kCaptions[static_cast<std::size_t>(button)]);
}

TCalculatorButton ButtonForCharacter(char16_t character, const TFormatSettings& settings) {
  if (character >= u'0' && character <= u'9') {
    return static_cast<TCalculatorButton>(cc0 + (character - u'0'));
  }
  if (character == u'.' || character == settings.DecimalSeparator) return ccDecimal;
  switch (character) {
    case u'+':
      return ccAdd;
    case u'-':
      return ccSub;
    case u'*':
      return ccMul;
    case u'/':
      return ccDiv;
    case u'%':
      return ccPercent;
    case u'=':
      return ccEqual;
    default:
      return ccNone;
  }
}

TCalculatorEngine::TCalculatorEngine(CalculatorDisplay& display, const TFormatSettings& settings)
    : display_(display), settings_(settings) {}

void TCalculatorEngine::Refresh() {
  ShowNumber();
  display_.ShowFormula(formula_);
  display_.ShowMemoryHeld(MemoryHeld());
  display_.ShowMemoryKeys(memoryKeysShown_);
}

void TCalculatorEngine::SetSettings(const TFormatSettings& settings) {
  for (char16_t& c : entry_) {
    if (c == settings_.DecimalSeparator) c = settings.DecimalSeparator;
  }
  settings_ = settings;
  ShowNumber();
}

bool TCalculatorEngine::Press(TCalculatorButton button) {
  if (button <= ccNone || button > ccMToggle) return false;
  if (error_ && button != ccClear) {
    if (button == ccMToggle) {
      SetMemoryKeysShown(!memoryKeysShown_);
    } else {
      display_.Beep();
    }
    return false;
  }
  if (!Carry(button)) {
    display_.Beep();
    return false;
  }
  if (Listed(button)) {
    if (!formula_.empty()) formula_ += u' ';
    formula_ += ButtonCaption(button, settings_);
    display_.ShowFormula(formula_);
  }
  return true;
}

void TCalculatorEngine::Reset() {
  value_ = 0;
  accumulator_ = 0;
  pending_ = ccNone;
  repeatOp_ = ccNone;
  repeatOperand_ = 0;
  operandGiven_ = false;
  typing_ = false;
  entryNegative_ = false;
  entry_.clear();
  error_ = false;
  formula_.clear();
  ShowNumber();
  display_.ShowFormula(formula_);
}

void TCalculatorEngine::Feed(std::u16string_view text,
                             const std::function<void(TCalculatorButton)>& accepted) {
  if (text.empty()) return;
  Reset();
  for (const char16_t c : text) {
    const TCalculatorButton button = ButtonForCharacter(c, settings_);
    if (button != ccNone && Press(button) && accepted) accepted(button);
  }
}

std::u16string TCalculatorEngine::DisplayText() const {
  std::u16string text;
  if (error_) {
    text = kErrorMark;
  } else if (typing_) {
    if (entryNegative_) text += u'-';
    text += entry_;
  } else {
    text = GeneralFloatText(value_, settings_);
  }
  text += u' ';
  return text;
}

void TCalculatorEngine::SetMemoryKeysShown(bool shown) {
  memoryKeysShown_ = shown;
  display_.ShowMemoryKeys(shown);
}

// Returns false for a key that cannot act; a failing operation still counts
// as carried out.
bool TCalculatorEngine::Carry(TCalculatorButton button) {
  switch (button) {
    case ccDecimal:
      return TypeDecimal();
    case ccBack:
      return Backspace();
    case ccClearEntry:
      SetOperand(0);
      break;
    case ccClear:
      Reset();
      break;
    case ccAdd:
    case ccSub:
    case ccMul:
    case ccDiv:
      Operator(button);
      break;
    case ccEqual:
      Equal();
      break;
    case ccPercent:
      Percent();
      break;
    case ccSqrt:
      if (value_ < 0) {
        Fail();
      } else {
        SetOperand(std::sqrt(value_));
      }
      break;
    case ccInvert:
      if (const auto inverse = Apply(ccDiv, 1, value_)) {
        SetOperand(*inverse);
      } else {
        Fail();
      }
      break;
    case ccChangeSign:
      if (typing_) {
        entryNegative_ = !entryNegative_;
        value_ = -value_;
        ShowNumber();
      } else {
        SetOperand(-value_);
      }
      break;
    case ccMemClear:
      memory_ = 0;
      display_.ShowMemoryHeld(false);
      break;
    case ccMemRecall:
      SetOperand(memory_);
      break;
    case ccMemStore:
    case ccMemAdd:
    case ccMemSub: {
      std::optional<Extended> stored = value_;
      if (button == ccMemAdd) stored = Apply(ccAdd, memory_, value_);
      if (button == ccMemSub) stored = Apply(ccSub, memory_, value_);
      if (!stored) {
        Fail();
        break;
      }
      memory_ = *stored;
      typing_ = false;
      ShowNumber();
      display_.ShowMemoryHeld(MemoryHeld());
      break;
    }
    case ccMToggle:
      SetMemoryKeysShown(!memoryKeysShown_);
      break;
    case ccClose:
      break;
    default:
      return TypeDigit(button - cc0);
  }
  return true;
}

bool TCalculatorEngine::TypeDigit(int digit) {
  if (!typing_) StartEntry();
  if (entry_ == u"0") {
    entry_.clear();
  } else {
    // A lone zero before the separator is not one of the digits shown.
    int digits = entry_.size() > 1 && entry_[0] == u'0' ? -1 : 0;
    for (const char16_t c : entry_) digits += c >= u'0' && c <= u'9';
    if (digits >= kCalculatorDigits) return false;
  }
  entry_ += static_cast<char16_t>(u'0' + digit);
  // At most 15 digits always read, and the value has the entry's sign.
  const Extended magnitude = TryTextToExtended(entry_, settings_).value_or(0);
  value_ = entryNegative_ ? -magnitude : magnitude;
  ShowNumber();
  return true;
}

bool TCalculatorEngine::TypeDecimal() {
  if (!typing_) StartEntry();
  if (entry_.find(settings_.DecimalSeparator) != std::u16string::npos) return false;
  entry_ += settings_.DecimalSeparator;
  ShowNumber();
  return true;
}

bool TCalculatorEngine::Backspace() {
  if (!typing_ || (entry_ == u"0" && !entryNegative_)) return false;
  entry_.pop_back();
  if (entry_.empty()) {
    entry_.assign(1, u'0');
    entryNegative_ = false;
  }
  std::u16string_view digits = entry_;
  if (digits.back() == settings_.DecimalSeparator) digits.remove_suffix(1);
  const Extended magnitude = TryTextToExtended(digits, settings_).value_or(0);
  value_ = entryNegative_ ? -magnitude : magnitude;
  ShowNumber();
  return true;
}

void TCalculatorEngine::StartEntry() {
  typing_ = true;
  operandGiven_ = true;
  entryNegative_ = false;
  entry_.assign(1, u'0');  // not = u"0": g++ 12 -O3 warns falsely (-Wrestrict)
  value_ = 0;
}

void TCalculatorEngine::Operator(TCalculatorButton op) {
  if (pending_ != ccNone && operandGiven_) {
    const auto result = Apply(pending_, accumulator_, value_);
    if (!result) return Fail();
    value_ = *result;
  }
  accumulator_ = value_;
  pending_ = op;
  typing_ = false;
  operandGiven_ = false;
  ShowNumber();
}

void TCalculatorEngine::Equal() {
  std::optional<Extended> result = value_;
  if (pending_ != ccNone) {
    repeatOp_ = pending_;
    repeatOperand_ = value_;
    result = Apply(pending_, accumulator_, value_);
    pending_ = ccNone;
  } else if (repeatOp_ != ccNone) {
    result = Apply(repeatOp_, value_, repeatOperand_);
  }
  if (!result) return Fail();
  value_ = *result;
  accumulator_ = *result;
  typing_ = false;
  operandGiven_ = false;
  ShowNumber();
}

void TCalculatorEngine::Percent() {
  // After + or - the entry is a percentage of the first operand (50 + 10 %
  // is 50 + 5); otherwise it is a plain fraction (50 * 10 % is 50 * 0.1).
  const Extended base = pending_ == ccAdd || pending_ == ccSub ? accumulator_ : Extended{1};
  if (const auto result = Kept(base * value_ / 100)) {
    SetOperand(*result);
  } else {
    Fail();
  }
}

void TCalculatorEngine::SetOperand(Extended value) {
  value_ = value;
  typing_ = false;
  operandGiven_ = true;
  ShowNumber();
}

void TCalculatorEngine::Fail() {
  error_ = true;
  ShowNumber();
  display_.Beep();
}

void TCalculatorEngine::ShowNumber() {
  display_.ShowNumber(DisplayText());
}

}  // namespace varnok
