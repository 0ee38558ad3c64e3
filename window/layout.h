// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Small helpers that build a panel's controls from tables of places, texts
// and fonts, so each panel reads as its layout rather than as setter calls.
#pragma once

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QRect>
#include <QString>

#include "framepanel.h"
#include "gradientstrip.h"
#include "numberedit.h"
#include "picturebutton.h"

namespace varnok {

// A label of the layout. One whose right click opens a menu offers that
// menu to assistive technology as its ShowMenu action.
class TLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
};

// The faces of the layout, by pixel height.
enum class FaceKind {
  LabelBold,    // "MS Sans Serif" 11 px bold
  Heading,      // "Arial" 11 px
  SmallBold,    // "Arial" 8 px bold
  CaptionBold,  // "Segoe UI" 9 px bold
  Field,        // "Segoe UI" 16 px
};
QFont Face(FaceKind kind);

struct LabelRow {
  const char* name;
  QRect place;
  const char* text;
  FaceKind face;
  QColor colour;
  Qt::Alignment alignment;
  const char* hint;
};

// A transparent label; a right-aligned one that needs more room than its
// place grows to the left, any other to the right.
TLabel* MakeLabel(QWidget* parent, const LabelRow& row);

// The header strip across the top of a panel, with its heading.
TGradientStrip* MakeHeader(QWidget* parent, const char* stripName, const LabelRow& heading);

struct FieldRow {
  const char* frameName;
  QRect framePlace;
  const char* fieldName;
  QRect fieldPlace;
  Qt::Alignment alignment;
  const char* accessibleName;
};

// A frame panel holding a field of type Field (TNumberEdit or QLineEdit).
template <typename Field>
Field* MakeField(QWidget* parent, const FieldRow& row, TFramePanel** frame) {
  *frame = new TFramePanel(parent);
  (*frame)->setObjectName(QString::fromLatin1(row.frameName));
  (*frame)->setGeometry(row.framePlace);
  auto* field = new Field(*frame);
  field->setObjectName(QString::fromLatin1(row.fieldName));
  field->setGeometry(row.fieldPlace);
  field->setFrame(false);
  field->setAlignment(row.alignment | Qt::AlignVCenter);
  field->setFont(Face(FaceKind::Field));
  field->setAccessibleName(QString::fromUtf8(row.accessibleName));
  return field;
}

struct PictureRow {
  const char* name;
  QPoint place;
  const char* picture;  // resource path
  const char* hint;
};
TPictureButton* MakePictureButton(QWidget* parent, const PictureRow& row);

// A popup menu with the one entry "Copy formula to Clipboard", opened by a
// right click on each of the given labels.
QMenu* MakeFormulaMenu(QWidget* parent, const char* menuName, const char* itemName,
                       std::initializer_list<QLabel*> labels, QAction** item);

// Makes a frame one of the window's panels: the whole client area, panel
// blue, a lowered bevel one pixel wide; to assistive technology a pane
// called accessibleName.
void SetUpPanel(QFrame* panel, const char* name, const char* accessibleName);

}  // namespace varnok
