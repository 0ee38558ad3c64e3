// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x11activation.h"

#include <QCoreApplication>
#include <QWindow>
#include <cstring>

#include "x11.h"

namespace varnok {
namespace {

// The source of an activation request: a pager or taskbar, acting for its
// user. Window managers trust it more than an application's own request.
constexpr quint32 kSourcePager = 2;

bool OfProcess(xcb_connection_t* connection, xcb_window_t window, qint64 pid) {
  const auto reply =
      x11::Await(connection, xcb_get_property_reply,
                 xcb_get_property(connection, 0, window, x11::Atom(connection, "_NET_WM_PID"),
                                  XCB_ATOM_CARDINAL, 0, 1));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) {
    return false;
  }
  quint32 owner = 0;
  std::memcpy(&owner, xcb_get_property_value(reply.get()), sizeof owner);
  return qint64(owner) == pid;
}

}  // namespace

TUserActionTime::TUserActionTime() {
  if (xcb_connection_t* connection = x11::Connection()) {
    protocols_ = x11::Atom(connection, "WM_PROTOCOLS");
    deleteWindow_ = x11::Atom(connection, "WM_DELETE_WINDOW");
  }
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->installNativeEventFilter(this);
  }
}

TUserActionTime::~TUserActionTime() {
  if (QCoreApplication* application = QCoreApplication::instance()) {
    application->removeNativeEventFilter(this);
  }
}

bool TUserActionTime::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  switch (event->response_type & ~0x80) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      time_ = static_cast<const xcb_key_press_event_t*>(message)->time;
      break;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
      time_ = static_cast<const xcb_button_press_event_t*>(message)->time;
      break;
    case XCB_CLIENT_MESSAGE: {
      // The click on the frame's close button went to the window manager,
      // which passes its time on in the request (ICCCM 4.2.8.1); one that
      // gives none (0, "current time") leaves the last known time.
      const auto* request = static_cast<const xcb_client_message_event_t*>(message);
      if (request->format == 32 && request->type == protocols_ && protocols_ != 0 &&
          request->data.data32[0] == deleteWindow_ && request->data.data32[1] != 0) {
        time_ = request->data.data32[1];
      }
      break;
    }
    default:
      break;
  }
  return false;
}

quint32 X11WindowOf(QWindow* window) {
  if (window == nullptr || x11::Connection() == nullptr) return 0;
  return quint32(window->winId());
}

bool ActivateX11Window(quint32 window, qint64 pid, quint32 time) {
  xcb_connection_t* connection = x11::Connection();
  if (connection == nullptr || window == 0) return false;
  // The window may have gone since its copy named it.
  const auto tree =
      x11::Await(connection, xcb_query_tree_reply, xcb_query_tree(connection, window));
  if (!tree || !OfProcess(connection, window, pid)) return false;

  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = x11::Atom(connection, "_NET_ACTIVE_WINDOW");
  event.data.data32[0] = kSourcePager;
  event.data.data32[1] = time;
  // The window manager selects these on the root window; the standard asks
  // for both.
  xcb_send_event(connection, 0, tree->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(connection);
  return true;
}

}  // namespace varnok
