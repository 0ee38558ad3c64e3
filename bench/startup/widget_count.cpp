// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Prints how many widgets the main window makes, "TOTAL VISIBLE": all that
// QApplication knows of, and those of them shown with the window. The bare
// window is given the same two numbers, so that the comparison is of the same
// amount of widgets and only the kinds and the work around them differ.
#include <QApplication>
#include <cstdio>

#include "calcmargin.h"
#include "numbersettings.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const varnok::TFormatSettings settings = varnok::SystemFormatSettings();
  varnok::TCalcMargin window(settings);
  const QWidgetList widgets = QApplication::allWidgets();
  qsizetype visible = 0;
  for (const QWidget* widget : widgets) {
    if (widget == &window || (widget->window() == &window && widget->isVisibleTo(&window)))
      ++visible;
  }
  std::printf("%lld %lld\n", static_cast<long long>(widgets.size()),
              static_cast<long long>(visible));
  return 0;
}
