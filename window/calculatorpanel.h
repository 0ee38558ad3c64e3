// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The calculator panel: the pocket calculator and its clipboard menu.
#pragma once

#include <QFrame>
#include <QMenu>

#include "announcer.h"
#include "pocketcalculator.h"

namespace varnok {

class TCalculatorPanel : public QFrame {
  Q_OBJECT

 public:
  TCalculatorPanel(const TFormatSettings& settings, TAnnouncer& announcer, QWidget* parent);

  TPocketCalculator* Calculator1 = nullptr;

 Q_SIGNALS:
  // The Close key was pressed: the margin panel is to be shown.
  void closeRequested();

 private:
  void Calculator1ButtonPressed(TCalculatorButton button);

  QMenu* ClipBdPopupMenu = nullptr;
  TAnnouncer& announcer_;
  // The display as the key before the last one left it.
  QString displayBefore_;
};

}  // namespace varnok
