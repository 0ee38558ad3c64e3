// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "marginpanel.h"

#include "accessibleinterfaces.h"
#include "clipboard.h"
#include "colours.h"
#include "layout.h"
#include "u16text.h"

namespace varnok {
namespace {

const LabelRow kHeading = {"Label10",
                           {7, 6, 251, 14},
                           "Hint: Only two filled fields are needed to calculate all",
                           FaceKind::Heading,
                           colour::LabelBlue,
                           Qt::AlignLeft,
                           nullptr};

// Label1..Label5 are the price fields' labels, in field order.
const LabelRow kFieldLabels[kPriceFieldCount] = {
    {"Label1",
     {38, 38, 26, 13},
     "Cost",
     FaceKind::LabelBold,
     colour::LabelBlue,
     Qt::AlignRight,
     "Retail *(100-Margin)/100"},
    {"Label2",
     {17, 77, 48, 13},
     "Margin%",
     FaceKind::LabelBold,
     colour::LabelBlue,
     Qt::AlignRight,
     "(Retail-Cost)/Retail*100"},
    {"Label3",
     {13, 116, 52, 13},
     "Markup%",
     FaceKind::LabelBold,
     colour::LabelBlue,
     Qt::AlignRight,
     "(Retail-Cost)/Cost*100"},
    {"Label4",
     {32, 177, 34, 13},
     "Retail",
     FaceKind::LabelBold,
     colour::LabelBlue,
     Qt::AlignRight,
     "(Cost /(100-Margin)*100)"},
    {"Label5",
     {30, 224, 34, 13},
     "Retail",
     FaceKind::LabelBold,
     colour::LabelBlue,
     Qt::AlignRight,
     "Retail*1.15"},
};
// The name of the field under Label5 and Label7, the two lines read as one.
constexpr char kRetailWithGSTName[] = "Retail (Inc GST)";
const LabelRow kIncGstLabel = {
    "Label7",          {30, 235, 35, 10}, "(Inc GST)",  FaceKind::SmallBold,
    colour::LabelBlue, Qt::AlignRight,    "Retail*1.15"};
const LabelRow kDiscountLabel = {"DiscountWarningLbl",
                                 {165, 116, 51, 13},
                                 "Discount",
                                 FaceKind::LabelBold,
                                 colour::WarningRed,
                                 Qt::AlignLeft,
                                 "Indicates the result will be a discount off the cost"};
// The result captions grow to the right with their amounts.
const LabelRow kProfitLabel = {
    "ProfitLbl",         {73, 148, 212, 13}, "Profit $0.00", FaceKind::LabelBold,
    colour::ResultGreen, Qt::AlignLeft,      nullptr};
const LabelRow kGSTLabel = {"GSTLbl",
                            {73, 206, 212, 13},
                            "GST $0.00",
                            FaceKind::LabelBold,
                            colour::ResultGreen,
                            Qt::AlignLeft,
                            nullptr};

const FieldRow kFields[kPriceFieldCount] = {
    {"Panel33", {70, 31, 115, 30}, "CostEdit", {3, 3, 107, 25}, Qt::AlignRight, "Cost"},
    {"Panel4", {70, 69, 88, 30}, "MarginEdit", {2, 3, 80, 25}, Qt::AlignLeft, "Margin%"},
    {"Panel5", {70, 108, 88, 30}, "MarkupEdit", {2, 3, 80, 25}, Qt::AlignLeft, "Markup%"},
    {"Panel6", {70, 169, 115, 30}, "RetailEdit", {2, 3, 110, 25}, Qt::AlignRight, "Retail"},
    {"Panel7",
     {70, 222, 115, 30},
     "RetailEditWGST",
     {2, 3, 110, 25},
     Qt::AlignRight,
     kRetailWithGSTName},
};

struct FormulaRow {
  const char* menu;
  const char* item;
  const char* formula;
};
// One menu for each field label; the Margin% menu also opens on the warning.
// The texts are copied character for character, parentheses and all.
const FormulaRow kFormulas[kPriceFieldCount] = {
    {"PopupMenu1", "CopyformulatoClipboard1", "round(retail *(100-Margin)*100)/10000"},
    {"PopupMenu2", "CopyformulatoClipboard2", "round(Retail-Cost)/Retail*100"},
    {"PopupMenu3", "CopyformulatoClipboard3", "round(Retail-Cost)/Cost)*100"},
    {"PopupMenu4", "CopyformulatoClipboard4", "round(Cost/(100-Margin)*10000)/100"},
    {"PopupMenu5", "CopyformulatoClipboard5", "Retail*1.15"},
};

const PictureRow kMinutesButton = {
    "ShowMinutesCalculatorBtn", {211, 268}, ":/pictures/clock.svg", "Minutes Calculator"};
const PictureRow kCalculatorButton = {
    "ShowCalculatorBtn", {249, 268}, ":/pictures/calculator.svg", "Full Calculator"};

}  // namespace

TMarginPanel::TMarginPanel(TMarginState& state, const TFormatSettings& settings,
                           TAnnouncer& announcer, QWidget* parent)
    : QFrame(parent), state_(state), settings_(settings), announcer_(announcer) {
  SetUpPanel(this, "Panel1", "Margin Calculator");
  MakeHeader(this, "Gradient2", kHeading);

  std::array<QLabel*, kPriceFieldCount> labels{};
  for (int i = 0; i < kPriceFieldCount; ++i) {
    labels[i] = MakeLabel(this, kFieldLabels[i]);
    fields_[i] = MakeField<TNumberEdit>(this, kFields[i], &frames_[i]);
    TNumberEdit* field = fields_[i];
    field->setSettings(settings_);
    field->setExitHandler([this] { Calculate(); });
    connect(field, &TNumberEdit::entered, this, [this, i] { Enter(i + 1); });
    connect(field, &TNumberEdit::changed, this, [this, field] { TrimFieldText(field); });
  }
  labels[kPriceFieldCount - 1]->setAccessibleName(QString::fromUtf8(kRetailWithGSTName));
  MakeLabel(this, kIncGstLabel)->setProperty(kAccessibleHidden, true);
  DiscountWarningLbl = MakeLabel(this, kDiscountLabel);
  DiscountWarningLbl->hide();
  ProfitLbl = MakeLabel(this, kProfitLabel);
  GSTLbl = MakeLabel(this, kGSTLabel);

  for (int i = 0; i < kPriceFieldCount; ++i) {
    const FormulaRow& row = kFormulas[i];
    QAction* item = nullptr;
    if (i == 1) {
      MakeFormulaMenu(this, row.menu, row.item, {labels[i], DiscountWarningLbl}, &item);
    } else {
      MakeFormulaMenu(this, row.menu, row.item, {labels[i]}, &item);
    }
    const QString formula = QString::fromLatin1(row.formula);
    connect(item, &QAction::triggered, this, [formula] { PutTextOnClipboard(formula); });
  }

  ClearButton = new TGlowButton(QStringLiteral("Clear"), this);
  ClearButton->setObjectName(QStringLiteral("ClearButton"));
  ClearButton->setGeometry(71, 272, 49, 23);
  ClearButton->setToolTip(QStringLiteral("Clear all entries"));
  ClearButton->setAccessibleName(QStringLiteral("Clear"));
  connect(ClearButton, &QAbstractButton::clicked, this, &TMarginPanel::ClearButtonClick);

  ShowMinutesCalculatorBtn = MakePictureButton(this, kMinutesButton);
  ShowCalculatorBtn = MakePictureButton(this, kCalculatorButton);

  for (int i = 1; i < kPriceFieldCount; ++i) setTabOrder(fields_[i - 1], fields_[i]);
}

void TMarginPanel::Calculate() {
  varnok::Calculate(*this, state_.LastEnteredField, state_.GST, state_.Profit, settings_);
}

void TMarginPanel::Enter(int enteredField) {
  state_.LastEnteredField = enteredField;
  frames_[enteredField - 1]->SetColour(colour::Entered);
}

void TMarginPanel::TrimFieldText(TNumberEdit* field) {
  // A write that trims raises this handler once more, nested; that run finds
  // nothing to trim and only places the caret.
  const QString trimmed = TrimmedText(field->text());
  field->setText(trimmed);
  field->setCursorPosition(static_cast<int>(field->text().size()));
}

void TMarginPanel::ClearButtonClick() {
  const QString profit = QStringLiteral("Profit ") + ToQString(MoneyText(0, settings_));
  const QString gst = QStringLiteral("GST ") + ToQString(MoneyText(0, settings_));
  bool changed = ProfitLbl->text() != profit || GSTLbl->text() != gst;
  for (TNumberEdit* field : fields_) {
    changed = changed || !field->text().isEmpty();
    field->setText(QString());
  }
  ProfitLbl->setText(profit);
  GSTLbl->setText(gst);
  if (changed) announcer_.EntriesCleared(this);
}

std::u16string TMarginPanel::FieldText(PriceField field) const {
  return std::u16string(AsU16(fields_[static_cast<int>(field)]->text()));
}

void TMarginPanel::SetFieldText(PriceField field, const std::u16string& text) {
  TNumberEdit* edit = fields_[static_cast<int>(field)];
  const QString written = ToQString(text);
  if (edit->text() == written) return;
  edit->setText(written);
  announcer_.FieldWritten(edit);
}

void TMarginPanel::SetGSTCaption(const std::u16string& caption) {
  if (GSTLbl->text() == ToQString(caption)) return;
  GSTLbl->setText(ToQString(caption));
  announcer_.CaptionWritten(GSTLbl, QStringLiteral("GST"));
}

void TMarginPanel::SetProfitCaption(const std::u16string& caption) {
  if (ProfitLbl->text() == ToQString(caption)) return;
  ProfitLbl->setText(ToQString(caption));
  announcer_.CaptionWritten(ProfitLbl, QStringLiteral("Profit"));
}

void TMarginPanel::SetDiscountWarningVisible(bool visible) {
  // Hidden by itself, not by its panel being hidden.
  if (DiscountWarningLbl->isHidden() != visible) return;
  DiscountWarningLbl->setVisible(visible);
  announcer_.WarningShown(DiscountWarningLbl, visible);
}

}  // namespace varnok
