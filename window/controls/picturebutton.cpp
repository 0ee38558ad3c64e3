// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "picturebutton.h"

#include <QPainter>

namespace varnok {
namespace {

constexpr QSize kButtonSize(28, 29);
constexpr QColor kHoverBorder(0x7A, 0x9A, 0xCC);
constexpr QColor kPressedFace(0xB8, 0xCC, 0xEA);

}  // namespace

TPictureButton::TPictureButton(const QString& picture, const QString& hint, QWidget* parent)
    : QAbstractButton(parent), picture_(picture) {
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(kButtonSize);
  setToolTip(hint);
  setAccessibleName(hint);
}

QSize TPictureButton::sizeHint() const {
  return kButtonSize;
}

void TPictureButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (hovered_ || isDown()) {
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    if (isDown()) {
      painter.fillRect(frame, kPressedFace);
    }
    painter.setPen(kHoverBorder);
    painter.drawRect(frame);
  }
  if (picture_.IsValid()) {
    // A pressed picture sinks by one pixel. Whole-pixel placement keeps the
    // picture's straight edges crisp.
    const QSize size = picture_.DefaultSize();
    const int sink = isDown() ? 1 : 0;
    const QRectF target(
        QPointF((width() - size.width()) / 2 + sink, (height() - size.height()) / 2 + sink), size);
    painter.setRenderHint(QPainter::Antialiasing);
    picture_.Render(painter, target);
  }
}

void TPictureButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void TPictureButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace varnok
