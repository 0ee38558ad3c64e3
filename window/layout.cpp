// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "layout.h"

#include <QFrame>
#include <QPalette>
#include <algorithm>

#include "accessibleinterfaces.h"
#include "colours.h"

namespace varnok {
namespace {

constexpr int kSpareWidth = 16;
constexpr int kSpareHeight = 2;

}  // namespace

QFont Face(FaceKind kind) {
  struct FaceRow {
    const char* family;
    int pixels;
    bool bold;
  };
  static constexpr FaceRow kFaces[] = {
      {"MS Sans Serif", 11, true}, {"Arial", 11, false},    {"Arial", 8, true},
      {"Segoe UI", 9, true},       {"Segoe UI", 16, false},
  };
  const FaceRow& row = kFaces[static_cast<int>(kind)];
  QFont font(QString::fromLatin1(row.family));
  font.setPixelSize(row.pixels);
  font.setBold(row.bold);
  return font;
}

TLabel* MakeLabel(QWidget* parent, const LabelRow& row) {
  auto* label = new TLabel(QString::fromUtf8(row.text), parent);
  label->setObjectName(QString::fromLatin1(row.name));
  label->setFont(Face(row.face));
  label->setAlignment(row.alignment | Qt::AlignTop);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, row.colour);
  label->setPalette(palette);
  if (row.hint != nullptr) label->setToolTip(QString::fromUtf8(row.hint));

  // The stand-in faces may be a little wider than the layout's own: each
  // label gets room to spare on the side its text grows to. They may reach
  // deeper too: measured by DirectWrite, the descenders of "Margin%" and
  // "Mins per Item" end a third of a pixel below the layout's 13 pixels, so
  // each label gets room below as well (its text stands at the top). Measuring
  // the text instead would load the fonts before the window is first shown.
  QRect place = row.place;
  if (row.alignment & Qt::AlignRight) {
    place.setLeft(std::max(0, place.left() - kSpareWidth));
  } else {
    place.setWidth(place.width() + kSpareWidth);
  }
  place.setHeight(place.height() + kSpareHeight);
  label->setGeometry(place);
  return label;
}

TGradientStrip* MakeHeader(QWidget* parent, const char* stripName, const LabelRow& heading) {
  auto* strip = new TGradientStrip(parent);
  strip->setObjectName(QString::fromLatin1(stripName));
  strip->setGeometry(1, 1, 293, 32);
  MakeLabel(strip, heading);
  return strip;
}

TPictureButton* MakePictureButton(QWidget* parent, const PictureRow& row) {
  auto* button =
      new TPictureButton(QString::fromLatin1(row.picture), QString::fromUtf8(row.hint), parent);
  button->setObjectName(QString::fromLatin1(row.name));
  button->setGeometry(QRect(row.place, QSize(28, 29)));
  return button;
}

QMenu* MakeFormulaMenu(QWidget* parent, const char* menuName, const char* itemName,
                       std::initializer_list<QLabel*> labels, QAction** item) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QString::fromLatin1(menuName));
  *item = menu->addAction(QStringLiteral("Copy formula to Clipboard"));
  (*item)->setObjectName(QString::fromLatin1(itemName));
  for (QLabel* label : labels) {
    label->setProperty(kContextMenu, QVariant::fromValue<QObject*>(menu));
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(label, &QWidget::customContextMenuRequested, menu,
                     [menu, label](const QPoint& at) { menu->popup(label->mapToGlobal(at)); });
  }
  return menu;
}

void SetUpPanel(QFrame* panel, const char* name, const char* accessibleName) {
  panel->setObjectName(QString::fromLatin1(name));
  // Before anything asks for the panel's interface, the name change below
  // included.
  panel->setProperty(kAccessiblePanel, true);
  panel->setAccessibleName(QString::fromUtf8(accessibleName));
  panel->setGeometry(0, 0, 295, 313);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setLineWidth(1);
  panel->setAutoFillBackground(true);
  // The panel's palette is wholly its own and light, whatever the system's
  // colour scheme: the panels are drawn in fixed light colours, and in a dark
  // scheme a control that takes a colour from the system's palette (a
  // field's text, a calculator key's face, a bevel's edges) would be drawn
  // light on light or dark on dark. Only the selection keeps the system's
  // colours, a pair that reads in either scheme. The menus and the error box
  // are windows of their own and keep the system's palette.
  panel->setPalette(QPalette(colour::ButtonFace, colour::PanelBlue));
}

}  // namespace varnok
