// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "runningmark.h"

namespace varnok {

void HoldRunningMark(const QString&) {}

}  // namespace varnok
