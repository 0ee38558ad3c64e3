// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The numeric entry field: a one-line text box for one number that filters
// typed characters, checks its text when it is left and reports failures.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "number_text.h"
#include "textbox.h"

namespace varnok {

// The text without the characters of code 32 or less (blanks, control
// characters) at either end; inner characters stay.
QString TrimmedText(const QString& text);

class TNumberEdit : public TTextBox {
  Q_OBJECT

 public:
  explicit TNumberEdit(QWidget* parent = nullptr);

  // The decimal separator of these settings is the one the key filter lets
  // through and the exit check reads.
  void setSettings(const TFormatSettings& settings) { settings_ = settings; }
  const TFormatSettings& settings() const { return settings_; }

 protected:
  // Trims the text, writes it back, and reads it as a number.
  std::optional<QString> ExitCheck() override;
  // Every entry selects the whole text, a click's included.
  void EnteredBy(Qt::FocusReason reason) override;

  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void TypeCharacter(char16_t typed);

  TFormatSettings settings_;
  bool enteredByClick_ = false;
  bool swallowingClick_ = false;
};

}  // namespace varnok
