// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one window of the program: three stacked panels, one visible at a time.
#pragma once

#include <QWidget>

#include "announcer.h"
#include "calculatorpanel.h"
#include "marginpanel.h"
#include "minutespanel.h"
#include "number_text.h"

namespace varnok {

class TCalcMargin : public QWidget {
  Q_OBJECT

 public:
  explicit TCalcMargin(const TFormatSettings& settings, QWidget* parent = nullptr);

  TMarginState State;
  // What a screen reader is told of the panels' results.
  TAnnouncer* Announcer = nullptr;
  TMarginPanel* Panel1 = nullptr;
  TCalculatorPanel* Panel2 = nullptr;
  TMinutesPanel* Panel3 = nullptr;

  void ShowMarginPanel();
  void ShowCalculatorPanel();
  void ShowMinutesPanel();

  // Restores, raises and activates the window: another copy was refused.
  void ComeForward();

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCreate();
  void FormShow();
  // Puts the window, with its frame as far as it is known yet, in the middle
  // of the screen it is on.
  void CentreOnScreen();
  // Centres the window again, once, when its frame has become known.
  void CentreOnceFramed();
  // Leaves the focused field first; a field that cannot be left keeps the
  // focus and the switch is cancelled.
  void ShowPanel(QWidget* panel);

  const TFormatSettings settings_;
  bool shown_ = false;
  bool framed_ = false;
};

}  // namespace varnok
