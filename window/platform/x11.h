// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the X11 parts of the platform layer share: Qt's connection to the X
// server and requests whose errors stay with the caller.
#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <type_traits>

namespace varnok::x11 {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// Qt's connection to the X server; nullptr when the program is not on X11
// (Wayland, Windows, the offscreen platform).
xcb_connection_t* Connection();

// The reply to a request, empty when the server answered with an error. The
// error is taken here: left to the event queue, it would be logged by Qt as
// if the program had a fault, and a window of another program that has gone
// (BadWindow) is no fault. Use: Await(connection, xcb_foo_reply, xcb_foo(...)).
template <typename ReplyFunction, typename Cookie>
auto Await(xcb_connection_t* connection, ReplyFunction reply, Cookie cookie) {
  xcb_generic_error_t* error = nullptr;
  auto* answer = reply(connection, cookie, &error);
  std::free(error);
  return Reply<std::remove_pointer_t<decltype(answer)>>(answer);
}

// The atom of name; XCB_ATOM_NONE when the server gives none.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name);

}  // namespace varnok::x11
