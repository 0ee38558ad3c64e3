// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bevel.h"

#include <QPainter>

namespace varnok {

TBevel::TBevel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int top = (height() - 2) / 2;
  painter.fillRect(0, top, width(), 1, palette().color(QPalette::Dark));
  painter.fillRect(0, top + 1, width(), 1, palette().color(QPalette::Light));
}

}  // namespace varnok
