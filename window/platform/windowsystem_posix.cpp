// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QByteArray>
#include <QtGlobal>

#include "windowsystem.h"

namespace varnok {

void ChooseWindowSystem() {
  // Set even when empty, the variable is the user's: Qt reads an empty one as
  // its own default.
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
  if (qEnvironmentVariableIsEmpty("DISPLAY")) return;
  // Qt tries the platforms in turn: a DISPLAY left over from elsewhere, with
  // no server behind it, still ends on Wayland rather than in an error.
  qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb;wayland"));
}

}  // namespace varnok
