// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The baseline: a plain Qt window of the main window's size and flags holding
// a given number of plain widgets, nothing loaded or drawn beyond Qt's own.
//
//   startup_bare TOTAL VISIBLE
//
// TOTAL counts every widget, this window included, as QApplication sees
// them; VISIBLE those shown with the window. The rest sit in a hidden child.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

// Labels, fields and buttons in turn, in a grid of small cells.
void AddPlainWidget(QWidget* parent, int index) {
  QWidget* widget = nullptr;
  const QString text = QString::number(index);
  switch (index % 3) {
    case 0:
      widget = new QLabel(text, parent);
      break;
    case 1:
      widget = new QLineEdit(text, parent);
      break;
    default:
      widget = new QPushButton(text, parent);
      break;
  }
  constexpr int columns = 7;
  widget->setGeometry(4 + (index % columns) * 41, 4 + (index / columns) * 22, 38, 20);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s TOTAL VISIBLE\n", argv[0]);
    return 2;
  }
  const qsizetype total = std::atoi(argv[1]);
  const qsizetype visible = std::atoi(argv[2]);
  if (visible < 1 || total < visible) {
    std::fprintf(stderr, "need 1 <= VISIBLE <= TOTAL\n");
    return 2;
  }

  QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                              Qt::WindowStaysOnTopHint);
  window.setWindowTitle(QStringLiteral("Bare window"));
  window.setFixedSize(295, 313);

  // Counted through QApplication, so a widget that makes helpers of its own
  // still leaves the totals equal.
  int index = 0;
  while (QApplication::allWidgets().size() < visible) AddPlainWidget(&window, index++);
  if (QApplication::allWidgets().size() < total) {
    auto* hidden = new QWidget(&window);
    hidden->hide();
    while (QApplication::allWidgets().size() < total) AddPlainWidget(hidden, index++);
  }
  if (QApplication::allWidgets().size() != total) {
    std::fprintf(stderr, "made %lld widgets, not %lld\n",
                 static_cast<long long>(QApplication::allWidgets().size()),
                 static_cast<long long>(total));
    return 2;
  }

  window.show();
  return application.exec();
}
