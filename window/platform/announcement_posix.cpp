// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "announcement.h"

namespace varnok {

// AT-SPI has no announcement call of its own: Qt 6.8 raises one through its
// bridge, and the announcer shows a notification with older Qt.
bool RaisePlatformAnnouncement(QWindow*, const QString&) {
  return false;
}

}  // namespace varnok
