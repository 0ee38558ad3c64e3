// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Which of the system's window systems the program's window lives in.
#pragma once

namespace varnok {

// Called before the application object is made. On Linux, when the user has
// not named a Qt platform (QT_QPA_PLATFORM is unset) and an X server is
// offered (DISPLAY, as Xwayland gives in a Wayland session), asks for X11 and
// falls back to Wayland should that server not answer: only on X11 can a
// window stay on top, place itself and be brought forward by another copy.
// Nothing on Windows. Never throws.
void ChooseWindowSystem();

}  // namespace varnok
