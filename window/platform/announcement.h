// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Words for the screen reader to speak for the window, raised through the
// platform's own accessibility layer where Qt has no announcement of its own.
#pragma once

#include <QString>

class QWindow;

namespace varnok {

// Raises message as a notification of window, which the screen reader speaks
// after what it is saying: on Windows a UI Automation notification event,
// which Narrator and NVDA speak. False where there is no such call (other
// platforms, a window not shown on the native platform, a Windows or Wine
// without the call, a failed call), so the caller falls back on its own
// means; true once raised, or when no screen reader listens. Never throws.
bool RaisePlatformAnnouncement(QWindow* window, const QString& message);

}  // namespace varnok
