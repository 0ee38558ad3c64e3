// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "errors.h"

#include <utility>

#include "utf.h"

namespace varnok {
namespace {

// Puts text in place of the one %s of a message pattern.
std::u16string Fill(std::u16string_view pattern, std::u16string_view text) {
  std::u16string message(pattern);
  // The pattern must hold %s: with no match, at is npos and replace raises std::out_of_range. Only
  // the first %s is filled, and a %s inside text stays as it is.
  const auto at = message.find(u"%s");
  message.replace(at, 2, text);
  return message;
}

}  // namespace

// utf8_ is converted from message_, not from the parameter, which has been moved from by then.
// This relies on message_ being declared before utf8_, since members are initialised in that
// order.
ECalcError::ECalcError(std::u16string message)
    : message_(std::move(message)), utf8_(Utf16ToUtf8(message_)) {}

EConvertError EConvertError::NotFloat(std::u16string_view text) {
  return EConvertError(Fill(u"'%s' is not a valid floating point value", text));
}

EConvertError EConvertError::NotInteger(std::u16string_view text) {
  return EConvertError(Fill(u"'%s' is not a valid integer value", text));
}

EConvertError EConvertError::NotNumber(std::u16string_view text) {
  return EConvertError(Fill(u"\"%s\" is not a valid number", text));
}

EZeroDivide::EZeroDivide() : ECalcError(u"Floating point division by zero") {}

EInvalidOp::EInvalidOp() : ECalcError(u"Invalid floating point operation") {}

EOverflow::EOverflow() : ECalcError(u"Floating point overflow") {}

}  // namespace varnok
