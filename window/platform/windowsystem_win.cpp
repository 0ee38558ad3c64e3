// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "windowsystem.h"

namespace varnok {

void ChooseWindowSystem() {}

}  // namespace varnok
