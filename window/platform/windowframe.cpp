// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowframe.h"

#include <QEvent>
#include <QWindow>

namespace varnok {

bool TFrameWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && (event->type() == QEvent::Expose || event->type() == QEvent::Move)) {
    Changed();
  }
  return QObject::eventFilter(watched, event);
}

// Several signs of one change come together: they make one changed().
void TFrameWatch::Changed() {
  if (pending_) return;
  pending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        pending_ = false;
        Q_EMIT changed();
      },
      Qt::QueuedConnection);
}

}  // namespace varnok
