// The numeric entry field: a one-line text box for one number that filters
// typed characters, checks its text when it is left and reports failures.
#pragma once

#include <QLineEdit>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "number_text.h"

namespace varnok {

// The text without the characters of code 32 or less (blanks, control
// characters) at either end; inner characters stay.
QString TrimmedText(const QString& text);

class TNumberEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TNumberEdit(QWidget* parent = nullptr);

  // The decimal separator of these settings is the one the key filter lets
  // through and the exit check reads.
  void setSettings(const TFormatSettings& settings) { settings_ = settings; }
  const TFormatSettings& settings() const { return settings_; }

  // Runs after the exit check has passed, when the field is left. It may
  // raise ECalcError; the field then takes the focus back and reports it.
  void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }

  // Runs the leaving sequence now: exit check, then the exit handler. On
  // success the field counts as left, so the focus loss that the caller
  // brings about next runs nothing again. On failure the field has the
  // focus, is entered anew and the error has been shown; returns false.
  bool Leave();

 Q_SIGNALS:
  // The field received the focus from another control of the window (not
  // on a return from another window or a popup menu); its whole text is
  // selected right after this signal.
  void entered();
  // The text changed, by the user or by a write; emitted before the
  // keystroke or the write returns. A write of the same text emits nothing.
  void changed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Enter();
  void TypeCharacter(char16_t typed);
  // The message of the failed exit check or exit handler, or an empty
  // optional when both passed.
  std::optional<QString> RunExit();
  void ComeBack();

  TFormatSettings settings_;
  std::function<void()> exitHandler_;
  bool inside_ = false;
  bool enteredByClick_ = false;
  bool swallowingClick_ = false;
};

}  // namespace varnok
