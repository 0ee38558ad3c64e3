// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Bringing a window of another copy forward on X11, where window managers
// that prevent focus stealing judge each request by the user action behind it.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QtGlobal>

class QWindow;

namespace varnok {

// While it lives, notes the X server time of the user's latest action in this
// process: a key or mouse button, or a window closed by the window manager
// for the user (the close button of its frame, Alt+F4), which comes as a
// message that carries the time of that click or key. 0 until one comes, or
// off X11.
class TUserActionTime : public QAbstractNativeEventFilter {
 public:
  TUserActionTime();
  ~TUserActionTime() override;
  TUserActionTime(const TUserActionTime&) = delete;
  TUserActionTime& operator=(const TUserActionTime&) = delete;

  quint32 Time() const { return time_; }

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  quint32 time_ = 0;
  quint32 protocols_ = 0;
  quint32 deleteWindow_ = 0;
};

// The X window of window; 0 for none, or when this program is not on X11.
quint32 X11WindowOf(QWindow* window);

// Asks the window manager to activate the X window, restoring it when it is
// minimised, as a pager does for its user: the request carries the time of
// the user's action. The number came from another process, so only a window
// of process pid is touched. False when not done: not on X11, or the window
// is gone or not that process's. Never throws.
bool ActivateX11Window(quint32 window, qint64 pid, quint32 time);

}  // namespace varnok
