// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Where an event handler starts: an error of the core stops the handler and
// is shown by the error display, and never reaches Qt's event loop.
#pragma once

#include <utility>

#include "errordisplay.h"
#include "errors.h"
#include "u16text.h"

namespace varnok {

template <typename Handler>
void RunHandler(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const ECalcError& error) {
    ShowErrorMessage(ToQString(error.Message()));
  }
}

}  // namespace varnok
