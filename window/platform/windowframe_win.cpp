// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QWindow>

#include "windowframe.h"

namespace varnok {

// Windows knows a window's frame from its style before the window is shown.
std::optional<QMargins> KnownFrame(QWindow* window) {
  if (window == nullptr || window->handle() == nullptr) return std::nullopt;
  return window->frameMargins();
}

TFrameWatch::TFrameWatch(QWindow* window, QObject* parent) : QObject(parent), window_(window) {
  window_->installEventFilter(this);
}

TFrameWatch::~TFrameWatch() = default;

bool TFrameWatch::nativeEventFilter(const QByteArray&, void*, qintptr*) {
  return false;
}

}  // namespace varnok
