// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every colour of the window, converted once from the layout's integer form.
#pragma once

#include <QColor>
#include <cstdint>

namespace varnok {

// The layout writes a colour as one integer with blue in the high byte and
// red in the low byte (the reverse of QColor's #RRGGBB).
constexpr QColor ColourFromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

namespace colour {

inline constexpr QColor PanelBlue = ColourFromBgr(15918293);
inline constexpr QColor HeaderBlue = ColourFromBgr(15848128);
inline constexpr QColor LabelBlue = ColourFromBgr(15691069);
inline constexpr QColor FrameWhite = ColourFromBgr(16382192);
inline constexpr QColor Entered = ColourFromBgr(16711422);
inline constexpr QColor WarningRed = ColourFromBgr(202);
inline constexpr QColor ResultGreen = ColourFromBgr(0x008000);
inline constexpr QColor ClearBlue = ColourFromBgr(16603136);
// The calculator keys' face, from which the panels' raised and sunken edges
// are shaded too: Windows' classic button face.
inline constexpr QColor ButtonFace = ColourFromBgr(0xF0F0F0);

inline constexpr QColor GlowRestTop = ColourFromBgr(15918293);
inline constexpr QColor GlowRestBottom = ColourFromBgr(15921906);
inline constexpr QColor GlowRestBorder = ColourFromBgr(14727579);

inline constexpr QColor GlowHoverUpperTop = ColourFromBgr(15465983);
inline constexpr QColor GlowHoverUpperBottom = ColourFromBgr(11332863);
inline constexpr QColor GlowHoverLowerTop = ColourFromBgr(5888767);
inline constexpr QColor GlowHoverLowerBottom = ColourFromBgr(10807807);
inline constexpr QColor GlowHoverBorder = ColourFromBgr(10079963);

inline constexpr QColor GlowPressedUpperTop = ColourFromBgr(7778289);
inline constexpr QColor GlowPressedUpperBottom = ColourFromBgr(4296947);
inline constexpr QColor GlowPressedLowerTop = ColourFromBgr(946929);
inline constexpr QColor GlowPressedLowerBottom = ColourFromBgr(5021693);
inline constexpr QColor GlowPressedBorder = ColourFromBgr(4548219);
inline constexpr QColor GlowPressedCaption = ColourFromBgr(0x0000FF);

}  // namespace colour
}  // namespace varnok
