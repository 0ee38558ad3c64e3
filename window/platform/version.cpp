// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "version.h"

// GetVersionNumbers is in version_posix.cpp and version_win.cpp.

namespace varnok {

QString GetVersionText(const VersionNumbers& numbers) {
  return QStringLiteral("%1.%2.%3  (Build %4)")
      .arg(numbers.major)
      .arg(numbers.minor)
      .arg(numbers.release)
      .arg(numbers.build);
}

}  // namespace varnok
