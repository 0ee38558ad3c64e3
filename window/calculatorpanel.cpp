#include "calculatorpanel.h"

#include <QPushButton>

#include "layout.h"

namespace varnok {

TCalculatorPanel::TCalculatorPanel(QWidget* parent) : QFrame(parent) {
  SetUpPanel(this, "Panel2");
  auto* close = new QPushButton(QStringLiteral("<<"), this);
  close->setObjectName(QStringLiteral("CloseKey"));
  close->setGeometry(6, 60, 48, 36);
  close->setAccessibleName(QStringLiteral("Close"));
  connect(close, &QPushButton::clicked, this, &TCalculatorPanel::closeRequested);
}

}  // namespace varnok
