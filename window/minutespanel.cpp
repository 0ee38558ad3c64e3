// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "minutespanel.h"

#include "bevel.h"
#include "clipboard.h"
#include "colours.h"
#include "handler.h"
#include "layout.h"
#include "minutes.h"
#include "u16text.h"

namespace varnok {
namespace {

const LabelRow kHeading = {"Label11",
                           {7, 6, 177, 14},
                           "Calculate Hour Fraction from Minutes",
                           FaceKind::Heading,
                           colour::LabelBlue,
                           Qt::AlignLeft,
                           nullptr};

const LabelRow kLabels[] = {
    {"Label9",
     {44, 42, 54, 13},
     "Items Qty",
     FaceKind::LabelBold,
     colour::LabelBlue,
     Qt::AlignRight,
     "Quantity of items to evaluate"},
    {"Label12",
     {22, 84, 77, 13},
     "Mins per Item",
     FaceKind::LabelBold,
     colour::LabelBlue,
     Qt::AlignRight,
     "Minutes per Item (Input Hrs : Mins or just Mins)"},
    {"Label6",
     {38, 160, 60, 13},
     "Total Mins",
     FaceKind::LabelBold,
     colour::LabelBlue,
     Qt::AlignRight,
     "Hrs : Mins or just Mins"},
    {"Label8",
     {105, 199, 112, 12},
     "Calculated Hours Fraction",
     FaceKind::CaptionBold,
     colour::LabelBlue,
     Qt::AlignRight,
     nullptr},
};

const FieldRow kItemsQty = {"MinsPanel1",   {106, 36, 57, 30}, "ItemsQtyTb",
                            {0, 1, 49, 25}, Qt::AlignLeft,     "Items Qty"};
const FieldRow kItemsMins = {"MinsPanel2",   {105, 73, 58, 30}, "ItemsMinsTb",
                             {0, 3, 58, 27}, Qt::AlignLeft,     "Mins per Item"};
const FieldRow kTotalMins = {"MinsPanel3",   {105, 152, 58, 30}, "MinsTb",
                             {0, 3, 58, 27}, Qt::AlignLeft,      "Total Mins"};
const FieldRow kFraction = {"MinsPanel4",    {104, 218, 115, 30}, "MinsFractionTb",
                            {0, 3, 107, 25}, Qt::AlignLeft,       "Calculated Hours Fraction"};

const PictureRow kPictures[] = {
    {"ItemsFillDownBtn", {121, 98}, ":/pictures/arrow-down.svg", "Fill Total Minutes"},
    {"MinsGObtn", {169, 152}, ":/pictures/go.svg", "Do the calculation"},
    {"CopyFracToClipbd", {222, 217}, ":/pictures/clipboard.svg", "Copy to clipboard"},
    {"ShowVarnokBtn", {209, 268}, ":/pictures/varnok-window.svg", "Varnok"},
    {"ShowCalculatorBtn2", {249, 268}, ":/pictures/calculator.svg", "Full Calculator"},
};

}  // namespace

TMinutesPanel::TMinutesPanel(const TFormatSettings& settings, TAnnouncer& announcer,
                             QWidget* parent)
    : QFrame(parent), settings_(settings), announcer_(announcer) {
  SetUpPanel(this, "Panel3", "Minutes Calculator");
  MakeHeader(this, "Gradient1", kHeading);
  for (const LabelRow& row : kLabels) MakeLabel(this, row);

  ItemsQtyTb = MakeField<TNumberEdit>(this, kItemsQty, &MinsPanel1);
  ItemsMinsTb = MakeField<TTextBox>(this, kItemsMins, &MinsPanel2);
  MinsTb = MakeField<TTextBox>(this, kTotalMins, &MinsPanel3);
  MinsFractionTb = MakeField<TNumberEdit>(this, kFraction, &MinsPanel4);
  for (TNumberEdit* field : {ItemsQtyTb, MinsFractionTb}) {
    field->setSettings(settings_);
    field->setText(QStringLiteral("0"));
  }

  ItemsFillDownBtn = MakePictureButton(this, kPictures[0]);
  MinsGObtn = MakePictureButton(this, kPictures[1]);
  CopyFracToClipbd = MakePictureButton(this, kPictures[2]);
  ShowVarnokBtn = MakePictureButton(this, kPictures[3]);
  ShowVarnokBtn->setAccessibleDescription(QStringLiteral("Back to the Margin Calculator"));
  ShowCalculatorBtn2 = MakePictureButton(this, kPictures[4]);

  auto* bevel = new TBevel(this);
  bevel->setObjectName(QStringLiteral("Bevel3"));
  bevel->setGeometry(10, 142, 275, 2);

  ClearMinsBtn = new TGlowButton(QStringLiteral("Clear"), this);
  ClearMinsBtn->setObjectName(QStringLiteral("ClearMinsBtn"));
  ClearMinsBtn->setGeometry(11, 273, 49, 23);
  ClearMinsBtn->setToolTip(QStringLiteral("Clear all entries"));
  ClearMinsBtn->setAccessibleName(QStringLiteral("Clear"));

  connect(ItemsQtyTb, &TTextBox::entered, this, [this] { MinsPanel1->SetColour(colour::Entered); });
  connect(ItemsMinsTb, &TTextBox::entered, this,
          [this] { MinsPanel2->SetColour(colour::Entered); });
  connect(MinsTb, &TTextBox::entered, this, [this] { MinsPanel3->SetColour(colour::Entered); });
  ItemsMinsTb->setExitHandler([this] { NormalizeItemMinutes(); });
  // Enter works on the text where it stands; it moves no focus in these boxes.
  connect(ItemsMinsTb, &QLineEdit::returnPressed, this,
          [this] { RunHandler([this] { NormalizeItemMinutes(); }); });
  connect(MinsTb, &QLineEdit::returnPressed, this,
          [this] { RunHandler([this] { ConvertMinutes(false); }); });
  connect(MinsGObtn, &QAbstractButton::clicked, this,
          [this] { RunHandler([this] { ConvertMinutes(true); }); });
  connect(ItemsFillDownBtn, &QAbstractButton::clicked, this,
          [this] { RunHandler([this] { ItemsFillDownBtnClick(); }); });
  connect(CopyFracToClipbd, &QAbstractButton::clicked, this, &TMinutesPanel::CopyFracToClipbdClick);
  connect(ClearMinsBtn, &QAbstractButton::clicked, this, &TMinutesPanel::ClearMinsBtnClick);

  // Total first: the order in which the panel is used, not top to bottom.
  setTabOrder(MinsTb, MinsFractionTb);
  setTabOrder(MinsFractionTb, ItemsQtyTb);
  setTabOrder(ItemsQtyTb, ItemsMinsTb);
}

void TMinutesPanel::Write(TTextBox* field, const QString& text) {
  if (field->text() == text) return;
  field->setText(text);
  announcer_.FieldWritten(field);
}

void TMinutesPanel::ConvertMinutes(bool computeFraction) {
  Write(MinsTb, ToQString(NormalizeMinutesText(AsU16(MinsTb->text()))));
  if (computeFraction) {
    Write(MinsFractionTb, ToQString(HoursFractionText(AsU16(MinsTb->text()), settings_)));
  }
}

void TMinutesPanel::NormalizeItemMinutes() {
  Write(ItemsMinsTb, ToQString(NormalizeMinutesText(AsU16(ItemsMinsTb->text()))));
}

void TMinutesPanel::ItemsFillDownBtnClick() {
  // The button takes no focus, so Mins per Item may not have been left yet.
  NormalizeItemMinutes();
  Write(MinsTb, ToQString(ItemsTotalMinutesText(AsU16(ItemsQtyTb->text()),
                                                AsU16(ItemsMinsTb->text()), settings_)));
}

void TMinutesPanel::CopyFracToClipbdClick() {
  PutTextOnClipboard(MinsFractionTb->text());
}

void TMinutesPanel::ClearMinsBtnClick() {
  bool changed = false;
  for (TTextBox* field :
       std::initializer_list<TTextBox*>{ItemsQtyTb, ItemsMinsTb, MinsTb, MinsFractionTb}) {
    changed = changed || !field->text().isEmpty();
    field->setText(QString());
  }
  if (changed) announcer_.EntriesCleared(this);
  for (TFramePanel* frame : {MinsPanel1, MinsPanel2, MinsPanel3})
    frame->SetColour(colour::FrameWhite);
}

}  // namespace varnok
