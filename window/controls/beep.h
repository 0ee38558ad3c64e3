// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The system's default beep of a refused keystroke.
#pragma once

#include <functional>

namespace varnok {

void Beep();

// Tests count beeps through this; an empty function restores the real beep.
void SetBeepForTesting(std::function<void()> beep);

}  // namespace varnok
