// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "calculatorpanel.h"

#include "layout.h"

namespace varnok {

TCalculatorPanel::TCalculatorPanel(const TFormatSettings& settings, TAnnouncer& announcer,
                                   QWidget* parent)
    : QFrame(parent), announcer_(announcer) {
  SetUpPanel(this, "Panel2", "Full Calculator");
  Calculator1 = new TPocketCalculator(settings, this);
  Calculator1->setObjectName(QStringLiteral("Calculator1"));
  Calculator1->setGeometry(1, 1, 293, 311);
  displayBefore_ = Calculator1->DisplayText();
  connect(Calculator1, &TPocketCalculator::buttonPressed, this,
          &TCalculatorPanel::Calculator1ButtonPressed);

  ClipBdPopupMenu = new QMenu(this);
  ClipBdPopupMenu->setObjectName(QStringLiteral("ClipBdPopupMenu"));
  QAction* copy = ClipBdPopupMenu->addAction(QStringLiteral("Copy display to Clipboard"));
  copy->setObjectName(QStringLiteral("CopyDisplayToClipboard1"));
  ClipBdPopupMenu->addSeparator();
  // A blank entry between the separators; choosing it does nothing.
  ClipBdPopupMenu->addAction(QStringLiteral(" "))->setObjectName(QStringLiteral("N4"));
  ClipBdPopupMenu->addSeparator();
  QAction* paste = ClipBdPopupMenu->addAction(QStringLiteral("Paste display from Clipboard"));
  paste->setObjectName(QStringLiteral("PasteDisplayFromClipboard1"));
  connect(copy, &QAction::triggered, Calculator1, &TPocketCalculator::CopyToClipboard);
  connect(paste, &QAction::triggered, Calculator1, &TPocketCalculator::PasteFromClipboard);

  Calculator1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(Calculator1, &QWidget::customContextMenuRequested, ClipBdPopupMenu,
          [this](const QPoint& at) { ClipBdPopupMenu->popup(Calculator1->mapToGlobal(at)); });
}

void TCalculatorPanel::Calculator1ButtonPressed(TCalculatorButton button) {
  // As a pocket calculator that speaks: the display after a key that
  // computes, and the error mark whatever key brought it.
  const QString display = Calculator1->DisplayText();
  const bool computes =
      button == ccEqual || button == ccAdd || button == ccSub || button == ccMul || button == ccDiv;
  if ((computes || Calculator1->HasError()) && display != displayBefore_) {
    announcer_.DisplayShown(Calculator1, display, Calculator1->HasError());
  }
  displayBefore_ = display;
  if (button == ccClose) Q_EMIT closeRequested();
}

}  // namespace varnok
