// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "x11.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstring>

namespace varnok::x11 {

xcb_connection_t* Connection() {
  auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (application == nullptr) return nullptr;
  auto* x11 = application->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  const auto reply = Await(connection, xcb_intern_atom_reply,
                           xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name));
  return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

}  // namespace varnok::x11
