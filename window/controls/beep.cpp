// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "beep.h"

#include <QApplication>
#include <utility>

namespace varnok {
namespace {

std::function<void()>& BeepReplacement() {
  static std::function<void()> replacement;
  return replacement;
}

}  // namespace

void Beep() {
  if (const auto& replacement = BeepReplacement()) {
    replacement();
  } else {
    QApplication::beep();
  }
}

void SetBeepForTesting(std::function<void()> beep) {
  BeepReplacement() = std::move(beep);
}

}  // namespace varnok
