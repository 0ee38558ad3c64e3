// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "textbox.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include "errordisplay.h"
#include "errors.h"
#include "u16text.h"

namespace varnok {

TTextBox::TTextBox(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &TTextBox::changed);
}

QRect TTextBox::CharacterRect(int offset) const {
  const QString text = this->text();
  if (offset < 0 || offset >= text.size()) return QRect();
  QStyleOptionFrame option;
  initStyleOption(&option);
  // QLineEdit keeps this margin on either side of its text.
  constexpr int kTextMargin = 2;
  const QRect contents = style()
                             ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                             .marginsRemoved(textMargins())
                             .adjusted(kTextMargin, 0, -kTextMargin, 0);
  const QFontMetrics metrics = fontMetrics();
  const int textWidth = metrics.horizontalAdvance(text);
  int left = contents.left();
  const Qt::Alignment horizontal =
      QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
  if (textWidth < contents.width()) {
    if (horizontal & Qt::AlignRight) left = contents.right() + 1 - textWidth;
    if (horizontal & Qt::AlignHCenter) left = contents.left() + (contents.width() - textWidth) / 2;
  }
  const int x = left + metrics.horizontalAdvance(text.left(offset));
  const int top = contents.top() + (contents.height() - metrics.height()) / 2;
  return QRect(x, top, metrics.horizontalAdvance(text.at(offset)), metrics.height());
}

// QLineEdit lays its text out in a new face at once, and the first text laid
// out in a face reads that face from disk. Until the box is first drawn or
// entered nothing uses the layout, so a box given its face while the window
// is built lays out in it only then: the window shows without first reading
// the faces that only its boxes use. font() is the new face all along.
void TTextBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange && !drawnOrEntered_) {
    faceOutstanding_ = true;
    QWidget::changeEvent(event);
    return;
  }
  QLineEdit::changeEvent(event);
}

void TTextBox::LayOutInFace() {
  drawnOrEntered_ = true;
  if (!faceOutstanding_) return;
  faceOutstanding_ = false;
  QEvent change(QEvent::FontChange);
  QLineEdit::changeEvent(&change);
}

void TTextBox::paintEvent(QPaintEvent* event) {
  LayOutInFace();
  QLineEdit::paintEvent(event);
}

void TTextBox::focusInEvent(QFocusEvent* event) {
  LayOutInFace();
  entering_ = true;
  QLineEdit::focusInEvent(event);
  // Still inside: the focus comes back from another window or a popup menu.
  if (!inside_) Enter(event->reason());
  entering_ = false;
}

void TTextBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  const Qt::FocusReason reason = event->reason();
  if (inside_ && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
    Leave();
  }
}

bool TTextBox::Leave() {
  inside_ = false;
  QWidget* focus = QApplication::focusWidget();
  const QPointer<TTextBox> target = focus != this ? qobject_cast<TTextBox*>(focus) : nullptr;
  const std::optional<QString> error = RunExit();
  if (!error) return true;
  // Once this focus change unwinds, after the error box, Qt tells assistive
  // technology that the focus went where it was going: that box answers as
  // gone until then, and this one is told of again afterwards.
  if (target) target->withdrawn_ = true;
  ComeBack();
  ShowErrorMessage(*error);
  QTimer::singleShot(0, this, [this, target] {
    if (target) target->withdrawn_ = false;
    if (!hasFocus()) return;
    QAccessibleEvent focused(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&focused);
  });
  return false;
}

std::optional<QString> TTextBox::RunExit() {
  if (auto failed = ExitCheck()) return failed;
  if (exitHandler_) {
    try {
      exitHandler_();
    } catch (const ECalcError& error) {
      return ToQString(error.Message());
    }
  }
  return std::nullopt;
}

void TTextBox::ComeBack() {
  // A box on a panel that is being hidden cannot hold the focus; it stays
  // left, and the next focus it gets enters it.
  if (!isVisible()) return;
  // Inside a focus change this takes the focus back before the control that
  // was to receive it gets its focus-in event, so that control is never
  // entered. The focus-in enters this box, unless it still had the focus
  // (Leave called by the window) or its window is not active.
  setFocus(Qt::OtherFocusReason);
  if (!inside_) Enter(Qt::OtherFocusReason);
}

void TTextBox::Enter(Qt::FocusReason reason) {
  inside_ = true;
  Q_EMIT entered();
  EnteredBy(reason);
}

bool TTextBox::PressLostToAnotherBox() const {
  return window()->focusWidget() != this;
}

void TTextBox::mousePressEvent(QMouseEvent* event) {
  if (PressLostToAnotherBox()) {
    event->accept();
    return;
  }
  QLineEdit::mousePressEvent(event);
}

void TTextBox::contextMenuEvent(QContextMenuEvent* event) {
  if (PressLostToAnotherBox()) {
    event->accept();
    return;
  }
  QLineEdit::contextMenuEvent(event);
}

}  // namespace varnok
