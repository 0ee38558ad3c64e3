// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The faces the window asks for, and what stands in for them.
#pragma once

#include <QStringList>

namespace varnok {

// The face of the glow button's caption. It is drawn heavy: a stand-in for it
// is asked for its bold weight, the face itself for its own.
inline constexpr char16_t kCaptionFace[] = u"Arial Rounded MT Bold";

// Registers the fonts built into the program (those under ":/fonts"; the
// Windows program carries the caption face's stand-in there, which Windows
// lacks) and names the stand-ins for the Windows faces the layout uses:
// Liberation Sans or DejaVu Sans for "MS Sans Serif", "Arial" and "Segoe UI",
// Comfortaa for the caption face. Needs the application object. Returns the
// families of the fonts it registered.
QStringList InstallFonts();

// True when the caption face itself is installed, false when a stand-in draws it.
bool HasCaptionFace();

}  // namespace varnok
