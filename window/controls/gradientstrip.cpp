// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "gradientstrip.h"

#include <QLinearGradient>
#include <QPainter>

#include "colours.h"

namespace varnok {

TGradientStrip::TGradientStrip(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradientStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QLinearGradient gradient(0, 0, 0, height());
  gradient.setColorAt(0, colour::HeaderBlue);
  gradient.setColorAt(1, colour::PanelBlue);
  painter.fillRect(rect(), gradient);
}

}  // namespace varnok
