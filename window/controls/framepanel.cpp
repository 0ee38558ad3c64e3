// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "framepanel.h"

#include <QChildEvent>
#include <QPalette>
#include <QRegion>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "colours.h"

namespace varnok {
namespace {

constexpr qreal kCornerEllipse = 5;

// The pixels of a rectangle of this size whose corners are rounded by
// quarter ellipses cornerWidth x cornerHeight: a pixel belongs to it when its
// centre lies inside the rounded shape.
QRegion RoundedRectRegion(QSize size, qreal cornerWidth, qreal cornerHeight) {
  const qreal rx = cornerWidth / 2;
  const qreal ry = cornerHeight / 2;
  QRegion region;
  for (int y = 0; y < size.height(); ++y) {
    const qreal centreY = y + 0.5;
    // How far this row lies from the corner ellipses' centres towards the
    // top or bottom edge; zero for the rows between them.
    const qreal dy = std::max({ry - centreY, centreY - (size.height() - ry), qreal(0)});
    int left = 0;
    if (dy > 0) {
      const qreal halfChord = dy >= ry ? 0 : rx * std::sqrt(1 - (dy * dy) / (ry * ry));
      // The first pixel whose centre lies within the ellipse's chord.
      left = static_cast<int>(std::ceil(rx - halfChord - 0.5));
    }
    if (size.width() > 2 * left) {
      region += QRect(left, y, size.width() - 2 * left, 1);
    }
  }
  return region;
}

// Sets the background roles in widget's own palette. Inheriting them is not
// enough for a field: the Windows Vista style fills a line edit from its
// palette only when the field's own palette sets Base, and white otherwise.
void PaintWith(QWidget* widget, const QColor& colour) {
  QPalette colours = widget->palette();
  colours.setColor(QPalette::Window, colour);
  colours.setColor(QPalette::Base, colour);
  widget->setPalette(colours);
}

}  // namespace

TFramePanel::TFramePanel(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  SetColour(colour::FrameWhite);
}

void TFramePanel::SetColour(const QColor& colour) {
  colour_ = colour;
  PaintWith(this, colour);
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    PaintWith(child, colour);
  }
}

// A field added later takes the colour when it is polished, before it is
// first drawn.
void TFramePanel::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() == QEvent::ChildPolished && event->child()->isWidgetType()) {
    PaintWith(static_cast<QWidget*>(event->child()), colour_);
  }
}

void TFramePanel::RoundPanelCorners() {
  rounded_ = true;
  setMask(RoundedRectRegion(size(), kCornerEllipse, kCornerEllipse));
  update();
}

void TFramePanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (rounded_) {
    setMask(RoundedRectRegion(size(), kCornerEllipse, kCornerEllipse));
  }
}

}  // namespace varnok
