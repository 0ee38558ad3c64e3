// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QCoreApplication>
#include <QWindow>

#include "windowframe.h"
#include "x11.h"

namespace varnok {
namespace {

// The frame extents the window manager has set on the window: left, right,
// top, bottom, in the screen's pixels.
std::optional<QMargins> FrameExtents(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t atom) {
  const auto reply =
      x11::Await(connection, xcb_get_property_reply,
                 xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) {
    return std::nullopt;
  }
  const auto* extents = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
  return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

}  // namespace

std::optional<QMargins> KnownFrame(QWindow* window) {
  if (window == nullptr || window->handle() == nullptr) return std::nullopt;
  if (xcb_connection_t* connection = x11::Connection()) {
    if (const std::optional<QMargins> extents =
            FrameExtents(connection, xcb_window_t(window->winId()),
                         x11::Atom(connection, "_NET_FRAME_EXTENTS"))) {
      return *extents / window->devicePixelRatio();
    }
  }
  // Qt measures the frame from the window that holds ours. Before the window
  // manager has made one, that is the root window (all 0); while it is still
  // a small new window, some sides come out negative.
  const QMargins frame = window->frameMargins();
  if (frame.isNull() || frame.left() < 0 || frame.top() < 0 || frame.right() < 0 ||
      frame.bottom() < 0) {
    return std::nullopt;
  }
  return frame;
}

TFrameWatch::TFrameWatch(QWindow* window, QObject* parent) : QObject(parent), window_(window) {
  window_->installEventFilter(this);
  if (xcb_connection_t* connection = x11::Connection()) {
    xWindow_ = quint32(window_->winId());
    frameExtents_ = x11::Atom(connection, "_NET_FRAME_EXTENTS");
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
}

TFrameWatch::~TFrameWatch() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeNativeEventFilter(this);
  }
}

bool TFrameWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
  const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
  if (notify->window == xWindow_ && notify->atom == frameExtents_ && frameExtents_ != 0) Changed();
  return false;
}

}  // namespace varnok
