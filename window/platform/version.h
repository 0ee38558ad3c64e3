// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program's own version numbers, for the window caption.
#pragma once

#include <QString>
#include <QtGlobal>

namespace varnok {

struct VersionNumbers {
  quint16 major = 0;
  quint16 minor = 0;
  quint16 release = 0;
  quint16 build = 0;
};

// The file version of the running executable: its version resource on
// Windows (zeros when it has none), the numbers stamped in at build time
// elsewhere. Never throws.
VersionNumbers GetVersionNumbers();

// "major.minor.release  (Build build)", decimal, two spaces before "(".
QString GetVersionText(const VersionNumbers& numbers);

}  // namespace varnok
