// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The calculator panel: the pocket calculator and its clipboard menu.
#pragma once

#include <QFrame>
#include <QMenu>

#include "pocketcalculator.h"

namespace varnok {

class TCalculatorPanel : public QFrame {
  Q_OBJECT

 public:
  TCalculatorPanel(const TFormatSettings& settings, QWidget* parent);

  TPocketCalculator* Calculator1 = nullptr;

 Q_SIGNALS:
  // The Close key was pressed: the margin panel is to be shown.
  void closeRequested();

 private:
  void Calculator1ButtonPressed(TCalculatorButton button);

  QMenu* ClipBdPopupMenu = nullptr;
};

}  // namespace varnok
