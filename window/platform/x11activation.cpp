// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x11activation.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace varnok {
namespace {

// The source of an activation request: a pager or taskbar, acting for its
// user. Window managers trust it more than an application's own request.
constexpr quint32 kSourcePager = 2;

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

xcb_connection_t* Connection() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) return nullptr;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool OfProcess(xcb_connection_t* connection, xcb_window_t window, qint64 pid) {
  const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, window, Atom(connection, "_NET_WM_PID"), XCB_ATOM_CARDINAL, 0,
                       1),
      nullptr));
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) {
    return false;
  }
  quint32 owner = 0;
  std::memcpy(&owner, xcb_get_property_value(reply.get()), sizeof owner);
  return qint64(owner) == pid;
}

}  // namespace

TUserActionTime::TUserActionTime() {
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
    default:
      break;
  }
  return false;
}

quint32 X11WindowOf(QWindow* window) {
  if (window == nullptr || Connection() == nullptr) return 0;
  return quint32(window->winId());
}

bool ActivateX11Window(quint32 window, qint64 pid, quint32 time) {
  xcb_connection_t* connection = Connection();
  if (connection == nullptr || window == 0) return false;
  const Reply<xcb_query_tree_reply_t> tree(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
  if (!tree || !OfProcess(connection, window, pid)) return false;

  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = Atom(connection, "_NET_ACTIVE_WINDOW");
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
