// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "glowbutton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "colours.h"
#include "fonts.h"

namespace varnok {
namespace {

constexpr qreal kCornerRadius = 3;

}  // namespace

TGlowButton::TGlowButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setFocusPolicy(Qt::NoFocus);
  QFont captionFont(QString::fromUtf16(kCaptionFace));
  captionFont.setPixelSize(16);
  // The face is a heavy one; a stand-in for it must be drawn in its bold
  // weight, while asking the face itself for bold would thicken it once more.
  if (!HasCaptionFace()) captionFont.setWeight(QFont::Bold);
  setFont(captionFont);
}

TGlowButton::EState TGlowButton::State() const {
  if (isDown()) {
    return EState::Pressed;
  }
  return hovered_ ? EState::Hover : EState::Rest;
}

TGlowButton::TColours TGlowButton::ColoursOf(EState state) {
  using namespace colour;
  switch (state) {
    case EState::Hover:
      return {GlowHoverUpperTop,    GlowHoverUpperBottom, GlowHoverLowerTop,
              GlowHoverLowerBottom, GlowHoverBorder,      ClearBlue};
    case EState::Pressed:
      return {GlowPressedUpperTop,    GlowPressedUpperBottom, GlowPressedLowerTop,
              GlowPressedLowerBottom, GlowPressedBorder,      GlowPressedCaption};
    case EState::Rest:
      break;
  }
  return {GlowRestTop, GlowRestBottom, GlowRestTop, GlowRestBottom, GlowRestBorder, ClearBlue};
}

void TGlowButton::paintEvent(QPaintEvent*) {
  const TColours colours = ColoursOf(State());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath face;
  face.addRoundedRect(outline, kCornerRadius, kCornerRadius);

  const qreal middle = height() / 2.0;
  QLinearGradient upper(0, 0, 0, middle);
  upper.setColorAt(0, colours.upperTop);
  upper.setColorAt(1, colours.upperBottom);
  QLinearGradient lower(0, middle, 0, height());
  lower.setColorAt(0, colours.lowerTop);
  lower.setColorAt(1, colours.lowerBottom);

  painter.save();
  painter.setClipPath(face);
  painter.fillRect(QRectF(0, 0, width(), middle), upper);
  painter.fillRect(QRectF(0, middle, width(), height() - middle), lower);
  painter.restore();

  painter.setPen(colours.border);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(face);

  painter.setPen(colours.caption);
  painter.setFont(font());
  painter.drawText(rect(), Qt::AlignCenter, text());
}

void TGlowButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QPushButton::enterEvent(event);
}

void TGlowButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QPushButton::leaveEvent(event);
}

}  // namespace varnok
