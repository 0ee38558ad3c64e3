// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the window's own widgets present themselves to assistive technology.
// Qt's defaults fit a plain QWidget window badly: it would be a nameless
// "filler" that is never active, its panels frames of their own, so a
// screen reader took the wrong object for the window and ignored every
// focus change; hidden panels stayed in the tree; a text box reported text
// attribute runs of no length, from which some screen readers build a line
// that lacks its last character.
#pragma once

namespace varnok {

// A widget with this property set true is a panel of the window: a named
// pane whose children are what it shows.
inline constexpr char kAccessiblePanel[] = "varnokAccessiblePanel";
// A widget with this property set true is left out of its panel's children:
// its text is part of another widget's name.
inline constexpr char kAccessibleHidden[] = "varnokAccessibleHidden";

// A widget with this property (a QMenu) opens that menu on a right click;
// its ShowMenu action opens it too.
inline constexpr char kContextMenu[] = "varnokContextMenu";

// Installs the factory that gives our widgets their interfaces. Call before
// any of them is first asked for its interface; later calls do nothing.
void InstallAccessibleInterfaces();

}  // namespace varnok
