// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "pocketcalculator.h"

#include <qdrawutil.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "beep.h"
#include "u16text.h"

namespace varnok {
namespace {

enum class KeyKind { Edit, Operator, Function, Number, Memory, Control };

struct KeyPlace {
  TCalculatorButton button;
  int row;
  int column;
  KeyKind kind;
};

constexpr int kMemoryColumn = 5;

constexpr KeyPlace kKeypad[] = {
    {ccClose, 0, 0, KeyKind::Control},
    {ccMToggle, 0, 1, KeyKind::Control},
    {ccBack, 0, 2, KeyKind::Edit},
    {ccClearEntry, 0, 3, KeyKind::Edit},
    {ccClear, 0, 4, KeyKind::Edit},
    {cc7, 1, 0, KeyKind::Number},
    {cc8, 1, 1, KeyKind::Number},
    {cc9, 1, 2, KeyKind::Number},
    {ccDiv, 1, 3, KeyKind::Operator},
    {ccSqrt, 1, 4, KeyKind::Function},
    {cc4, 2, 0, KeyKind::Number},
    {cc5, 2, 1, KeyKind::Number},
    {cc6, 2, 2, KeyKind::Number},
    {ccMul, 2, 3, KeyKind::Operator},
    {ccPercent, 2, 4, KeyKind::Function},
    {cc1, 3, 0, KeyKind::Number},
    {cc2, 3, 1, KeyKind::Number},
    {cc3, 3, 2, KeyKind::Number},
    {ccSub, 3, 3, KeyKind::Operator},
    {ccInvert, 3, 4, KeyKind::Function},
    {cc0, 4, 0, KeyKind::Number},
    {ccChangeSign, 4, 1, KeyKind::Function},
    {ccDecimal, 4, 2, KeyKind::Number},
    {ccAdd, 4, 3, KeyKind::Operator},
    {ccEqual, 4, 4, KeyKind::Operator},
    {ccMemClear, 0, kMemoryColumn, KeyKind::Memory},
    {ccMemRecall, 1, kMemoryColumn, KeyKind::Memory},
    {ccMemStore, 2, kMemoryColumn, KeyKind::Memory},
    {ccMemAdd, 3, kMemoryColumn, KeyKind::Memory},
    {ccMemSub, 4, kMemoryColumn, KeyKind::Memory},
};

constexpr QColor kMaroon(0x80, 0x00, 0x00);
constexpr QColor kGreen(0x00, 0x80, 0x00);
constexpr QColor kBlue(0x00, 0x00, 0xFF);
constexpr QColor kNavy(0x00, 0x00, 0x80);
constexpr QColor kGrey(0x80, 0x80, 0x80);
constexpr QColor kDisplayBackground(0xF0, 0xF8, 0xF9);
constexpr QColor kFormulaBackground(0xF0, 0xF0, 0xF0);

QColor CaptionColour(KeyKind kind) {
  switch (kind) {
    case KeyKind::Edit:
      return kMaroon;
    case KeyKind::Operator:
      return kBlue;
    case KeyKind::Function:
      return kGreen;
    default:
      return kNavy;
  }
}

// A raised key that is pressed with the mouse only: the calculator keeps the
// keyboard focus for itself.
class TCalculatorKey : public QAbstractButton {
 public:
  TCalculatorKey(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    setFocusPolicy(Qt::NoFocus);
  }

  void SetCaptionColour(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::ButtonText, colour);
    setPalette(colours);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QBrush face = palette().button();
    qDrawWinButton(&painter, rect(), palette(), isDown(), &face);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect().translated(isDown() ? QPoint(1, 1) : QPoint()), Qt::AlignCenter,
                     text());
  }
};

}  // namespace

TPocketCalculator::TPocketCalculator(const TFormatSettings& settings, QWidget* parent)
    : QWidget(parent), engine_(*this, settings) {
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("Calculator"));
  QFont keyFont(QStringLiteral("Arial"));
  keyFont.setPixelSize(16);
  keyFont.setBold(true);
  setFont(keyFont);

  display_ = new QLabel(this);
  display_->setObjectName(QStringLiteral("Display"));
  display_->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  display_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  display_->setAutoFillBackground(true);
  QPalette displayColours = display_->palette();
  displayColours.setColor(QPalette::Window, kDisplayBackground);
  displayColours.setColor(QPalette::WindowText, Qt::black);
  display_->setPalette(displayColours);
  QFont displayFont = keyFont;
  // Four points larger than the keys' 16 px (12 pt) at 96 dots per inch.
  displayFont.setPixelSize(21);
  display_->setFont(displayFont);

  formula_ = new QLabel(this);
  formula_->setObjectName(QStringLiteral("Formula"));
  formula_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  formula_->setIndent(4);
  formula_->setAutoFillBackground(true);
  QPalette formulaColours = formula_->palette();
  formulaColours.setColor(QPalette::Window, kFormulaBackground);
  formulaColours.setColor(QPalette::WindowText, Qt::black);
  formula_->setPalette(formulaColours);
  QFont formulaFont = keyFont;
  formulaFont.setPixelSize(12);
  formulaFont.setBold(false);
  formula_->setFont(formulaFont);

  for (const KeyPlace& place : kKeypad) {
    auto* key = new TCalculatorKey(ToQString(ButtonCaption(place.button, settings)), this);
    key->setObjectName(QStringLiteral("Key%1").arg(static_cast<int>(place.button)));
    key->SetCaptionColour(CaptionColour(place.kind));
    const TCalculatorButton button = place.button;
    connect(key, &QAbstractButton::clicked, this, [this, button] { Press(button); });
    keys_.push_back({button, key, place.row, place.column});
  }

  engine_.Refresh();
  resize(293, 311);
}

void TPocketCalculator::setSettings(const TFormatSettings& settings) {
  engine_.SetSettings(settings);
  Key(ccDecimal)->setText(ToQString(ButtonCaption(ccDecimal, settings)));
}

bool TPocketCalculator::Press(TCalculatorButton button) {
  if (!engine_.Press(button)) return false;
  Q_EMIT buttonPressed(button);
  return true;
}

void TPocketCalculator::CopyToClipboard() {
  QGuiApplication::clipboard()->setText(DisplayText().trimmed());
}

void TPocketCalculator::PasteFromClipboard() {
  const QString text = QGuiApplication::clipboard()->text();
  engine_.Feed(AsU16(text), [this](TCalculatorButton button) { Q_EMIT buttonPressed(button); });
}

QString TPocketCalculator::DisplayText() const {
  return ToQString(engine_.DisplayText());
}

QString TPocketCalculator::FormulaText() const {
  return formulaText_;
}

QAbstractButton* TPocketCalculator::Key(TCalculatorButton button) const {
  for (const KeyEntry& entry : keys_) {
    if (entry.button == button) return entry.key;
  }
  return nullptr;
}

void TPocketCalculator::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) return CopyToClipboard();
  if (event->matches(QKeySequence::Paste)) return PasteFromClipboard();
  TCalculatorButton button = ccNone;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      button = ccEqual;
      break;
    case Qt::Key_Backspace:
      button = ccBack;
      break;
    case Qt::Key_Delete:
      button = ccClearEntry;
      break;
    case Qt::Key_Escape:
      button = ccClear;
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // Kept here: passed on, the parent would move the focus off the panel.
      return;
    default:
      if (event->text().size() == 1 &&
          !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        button = ButtonForCharacter(event->text()[0].unicode(), settings());
      }
  }
  if (button == ccNone) return QWidget::keyPressEvent(event);
  Press(button);
}

bool TPocketCalculator::focusNextPrevChild(bool) {
  return false;
}

void TPocketCalculator::resizeEvent(QResizeEvent*) {
  LayOut();
}

void TPocketCalculator::ShowNumber(std::u16string_view text) {
  display_->setText(ToQString(text));
  setAccessibleDescription(display_->text().trimmed());
}

void TPocketCalculator::ShowFormula(std::u16string_view text) {
  formulaText_ = ToQString(text);
  ElideFormula();
}

void TPocketCalculator::ShowMemoryHeld(bool held) {
  for (const TCalculatorButton button : {ccMemClear, ccMemRecall}) {
    static_cast<TCalculatorKey*>(Key(button))->SetCaptionColour(held ? kNavy : kGrey);
  }
}

void TPocketCalculator::ShowMemoryKeys(bool) {
  LayOut();
}

void TPocketCalculator::Beep() {
  varnok::Beep();
}

void TPocketCalculator::LayOut() {
  constexpr int kMargin = 4;
  constexpr int kSpacing = 4;
  constexpr int kDisplayHeight = 36;
  constexpr int kFormulaHeight = 20;
  const int inner = width() - 2 * kMargin;
  int top = kMargin;
  display_->setGeometry(kMargin, top, inner, kDisplayHeight);
  top += kDisplayHeight + 2;
  formula_->setGeometry(kMargin, top, inner, kFormulaHeight);
  top += kFormulaHeight + kSpacing;
  ElideFormula();

  const bool memoryShown = engine_.MemoryKeysShown();
  const int columns = memoryShown ? kMemoryColumn + 1 : kMemoryColumn;
  constexpr int kRows = 5;
  const int keysHeight = height() - kMargin - top;
  // Edges are spread from the whole span so that rounding never piles up in
  // the last row or column.
  auto edge = [](int span, int count, int i) { return (span + kSpacing) * i / count; };
  for (const KeyEntry& entry : keys_) {
    const bool shown = entry.column < columns;
    entry.key->setVisible(shown);
    if (!shown) continue;
    const int left = kMargin + edge(inner, columns, entry.column);
    const int right = kMargin + edge(inner, columns, entry.column + 1) - kSpacing;
    const int upper = top + edge(keysHeight, kRows, entry.row);
    const int lower = top + edge(keysHeight, kRows, entry.row + 1) - kSpacing;
    entry.key->setGeometry(left, upper, right - left, lower - upper);
  }
}

void TPocketCalculator::ElideFormula() {
  // The latest keys matter most, so a long formula loses its beginning.
  const int room = formula_->contentsRect().width() - 2 * formula_->indent();
  formula_->setText(formula_->fontMetrics().elidedText(formulaText_, Qt::ElideLeft, room));
}

}  // namespace varnok
