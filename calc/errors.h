// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The error kinds of the calculation core. Each carries the exact message the
// user sees; every message text is written once, here and in errors.cpp.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace varnok {

// Base of every error the core raises. what() gives the message as UTF-8.
class ECalcError : public std::exception {
 public:
  const std::u16string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

 protected:
  explicit ECalcError(std::u16string message);

 private:
  std::u16string message_;
  std::string utf8_;
};

// A text that is not a number of the expected kind.
class EConvertError : public ECalcError {
 public:
  // "'%s' is not a valid floating point value"
  static EConvertError NotFloat(std::u16string_view text);
  // "'%s' is not a valid integer value"
  static EConvertError NotInteger(std::u16string_view text);
  // "\"%s\" is not a valid number": the entry field's check when it is left.
  static EConvertError NotNumber(std::u16string_view text);

 private:
  using ECalcError::ECalcError;
};

// "Floating point division by zero": a non-zero value divided by zero.
class EZeroDivide : public ECalcError {
 public:
  EZeroDivide();
};

// "Invalid floating point operation": zero divided by zero, or a result that
// does not fit the stored 64-bit integer.
class EInvalidOp : public ECalcError {
 public:
  EInvalidOp();
};

// "Floating point overflow": a value beyond the range of a double.
class EOverflow : public ECalcError {
 public:
  EOverflow();
};

}  // namespace varnok
