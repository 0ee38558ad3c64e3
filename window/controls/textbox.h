// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A one-line text box that knows when it is entered and left: entered when
// it gets the focus from another control of the window, left when the focus
// moves on to another control or its panel is hidden. Going to another
// window or opening a popup menu neither leaves nor enters it.
#pragma once

#include <QLineEdit>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

namespace varnok {

class TTextBox : public QLineEdit {
  Q_OBJECT

 public:
  explicit TTextBox(QWidget* parent = nullptr);

  // Runs when the box is left. It may raise ECalcError; the box then takes
  // the focus back and the error is shown.
  void setExitHandler(std::function<void()> handler) { exitHandler_ = std::move(handler); }

  // Runs the leaving sequence now. On success the box counts as left, so the
  // focus loss that the caller brings about next runs nothing again. On
  // failure the box has the focus, is entered anew and the error has been
  // shown; returns false.
  bool Leave();

  // Whether the box has been entered and not left since, and its entry is
  // over (the focus-in that entered it has returned).
  bool Entered() const { return inside_ && !entering_; }
  // The focus was on its way to the box when the box being left took it
  // back; until that focus change is over the box is not to be announced.
  bool FocusWithdrawn() const { return withdrawn_; }

  // Where the character at offset is drawn, in the box's coordinates; empty
  // past the end of the text.
  QRect CharacterRect(int offset) const;

 Q_SIGNALS:
  // The box was entered; emitted before the entry's own selection is made.
  void entered();
  // The text changed, by the user or by a write; emitted before the
  // keystroke or the write returns. A write of the same text emits nothing.
  void changed();

 protected:
  // What leaving checks before the exit handler runs: the message of the
  // failed check, or nothing when it passed.
  virtual std::optional<QString> ExitCheck() { return std::nullopt; }
  // Called on every entry, right after entered().
  virtual void EnteredBy(Qt::FocusReason) {}
  // A mouse press while another control holds the focus: the press that was
  // to enter this box, which the box being left took back.
  bool PressLostToAnotherBox() const;

  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  std::optional<QString> RunExit();
  void ComeBack();
  void Enter(Qt::FocusReason reason);

  void LayOutInFace();

  std::function<void()> exitHandler_;
  // A face given before the box was first drawn or entered, which QLineEdit
  // has not yet laid the text out in (see changeEvent).
  bool faceOutstanding_ = false;
  bool drawnOrEntered_ = false;
  bool inside_ = false;
  bool entering_ = false;
  bool withdrawn_ = false;
};

}  // namespace varnok
