// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Every text the fixed-size window shows fits the place it is drawn in: no
// label, caption or key loses a part of its text, in the faces the platform
// gives for the layout's own and at the display scale of the run. On
// Windows the test runs on Qt's windows platform, where DirectWrite measures
// the text, as it does for the program; a different scale gives different
// widths there, as text is hinted to whole pixels only at 100 %.
//
// Usage: textfit_test [-scale PERCENT] [Qt Test arguments]
// The scale is set from outside (QT_SCALE_FACTOR, or Windows' DPI setting);
// PERCENT is the one the run was set up for, and the window must be drawn at
// it, so that a setting that did not take cannot pass as another scale.
#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <cstring>
#include <optional>
#include <vector>

#include "fonts.h"
#include "glowbutton.h"
#include "panelstates.h"
#include "windowtest.h"

using namespace varnok;

namespace {

// The scale the run was set up for; 0 when not given.
qreal expectedScale = 0;

// A text as a control draws it: the rectangle it is laid out in, with its
// alignment and wrapping.
struct DrawnText {
  QString text;
  QRectF room;
  int flags;
};

// The rectangle QLabel lays its text out in: its contents less the margin
// and, on the sides the text is aligned to, the indent (QLabel's own rule:
// a framed label without an indent of its own indents by half an "x").
QRectF LabelRoom(const QLabel& label) {
  const int margin = label.margin();
  QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
  int indent = label.indent();
  if (indent < 0 && label.frameWidth() > 0) {
    indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
  }
  if (indent > 0) {
    const Qt::Alignment align = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
    if (align & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (align & Qt::AlignRight) room.setRight(room.right() - indent);
    if (align & Qt::AlignTop) room.setTop(room.top() + indent);
    if (align & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  return room;
}

// Our buttons draw their caption centred in the whole button, over an edge
// that the caption must stay off: the glow button's one-pixel outline, the
// calculator keys' two-pixel bevel.
qreal EdgeOf(const QAbstractButton& button) {
  return qobject_cast<const TGlowButton*>(&button) != nullptr ? 1 : 2;
}

std::optional<DrawnText> TextOf(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    int flags = QStyle::visualAlignment(label->layoutDirection(), label->alignment()).toInt();
    if (label->wordWrap()) flags |= Qt::TextWordWrap;
    return DrawnText{label->text(), LabelRoom(*label), flags};
  }
  if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
    const qreal edge = EdgeOf(*button);
    const QRectF room = QRectF(button->rect()).marginsRemoved(QMarginsF(edge, edge, edge, edge));
    return DrawnText{button->text(), room, Qt::AlignCenter};
  }
  return std::nullopt;
}

// What keeps the text from fitting, or nothing. Across, the lines as Qt lays
// them out must lie within the room. Down, a single line's ink must: the
// line's leading, and the part of its descent that no glyph of this text
// reaches, may fall outside. Wrapped lines must lie within it whole. A text
// shortened with an ellipsis does not fit either.
std::optional<QString> Misfit(const QWidget& widget, const DrawnText& drawn) {
  const QFontMetricsF metrics(widget.font(), &widget);
  const QRectF lines = metrics.boundingRect(drawn.room, drawn.flags, drawn.text);
  QRectF ink = lines;
  if (!(drawn.flags & Qt::TextWordWrap)) {
    ink = metrics.tightBoundingRect(drawn.text)
              .translated(lines.left(), lines.top() + metrics.ascent());
  }
  // Measures come in fractions of a pixel: a hair's breadth is no cut.
  constexpr qreal kHair = 1.0 / 64;
  const bool across =
      lines.left() >= drawn.room.left() - kHair && lines.right() <= drawn.room.right() + kHair;
  const bool down =
      ink.top() >= drawn.room.top() - kHair && ink.bottom() <= drawn.room.bottom() + kHair;
  const bool elided = drawn.text.contains(QChar(0x2026));
  if (across && down && !elided) return std::nullopt;
  const QFontInfo face(widget.font());
  return QStringLiteral(
             "%1 \"%2\" in %3 %4 px%5: needs %6 to %7 across and %8 to %9 down, "
             "has %10 to %11 and %12 to %13%14")
      .arg(widget.objectName(), drawn.text, face.family())
      .arg(widget.font().pixelSize())
      .arg(face.bold() ? QStringLiteral(" bold") : QString())
      .arg(lines.left(), 0, 'f', 1)
      .arg(lines.right(), 0, 'f', 1)
      .arg(ink.top(), 0, 'f', 1)
      .arg(ink.bottom(), 0, 'f', 1)
      .arg(drawn.room.left(), 0, 'f', 1)
      .arg(drawn.room.right(), 0, 'f', 1)
      .arg(drawn.room.top(), 0, 'f', 1)
      .arg(drawn.room.bottom(), 0, 'f', 1)
      .arg(elided ? QStringLiteral(", shortened") : QString());
}

}  // namespace

class TextFitTest : public WindowTest {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { InstallFonts(); }
  void init() { OpenWindow(Wait::Exposed); }
  void cleanup() { CloseWindow(); }

  void drawnAtTheScaleAskedFor() {
    if (expectedScale == 0) QSKIP("no -scale given");
    QCOMPARE(window_->devicePixelRatio(), expectedScale);
  }

  void textsFit_data() { AddPanelStateRows(); }
  void textsFit() {
    QFETCH(BringAbout, bringAbout);
    bringAbout(*window_);
    QVERIFY(errors_.isEmpty());
    QStringList misfits;
    int texts = 0;
    for (const QWidget* widget : window_->findChildren<QWidget*>()) {
      if (!widget->isVisible()) continue;
      const std::optional<DrawnText> drawn = TextOf(*widget);
      if (!drawn || drawn->text.isEmpty()) continue;
      ++texts;
      if (const std::optional<QString> misfit = Misfit(*widget, *drawn)) misfits << *misfit;
    }
    // Each panel shows more than a handful: the walk found the panel.
    QVERIFY(texts > 5);
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QStringLiteral("\n   "))));
  }
};

int main(int argc, char** argv) {
  std::vector<char*> arguments;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "-scale") == 0 && i + 1 < argc) {
      expectedScale = QByteArray(argv[++i]).toInt() / 100.0;
      continue;
    }
    arguments.push_back(argv[i]);
  }
  int count = static_cast<int>(arguments.size());
  // Unlike QTEST_MAIN, the screen's own dots per inch stay in force.
  QApplication application(count, arguments.data());
  TextFitTest test;
  return QTest::qExec(&test, count, arguments.data());
}

#include "textfit_test.moc"
