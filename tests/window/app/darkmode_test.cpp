// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The panels under a dark colour scheme: they are drawn in their own light
// colours, so a control on them that took a colour from the system's palette
// instead (a field's text, a calculator key's face) would turn unreadable
// there. Each panel must look exactly as it does under a light palette.
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSet>

#include "panelstates.h"
#include "windowtest.h"

using namespace varnok;

namespace {

// Roughly the palette Qt gives on Windows 11 in dark mode: light text on dark
// grounds, and a selection colour of its own.
QPalette DarkPalette() {
  QPalette dark(QColor(0x3C, 0x3C, 0x3C), QColor(0x1E, 0x1E, 0x1E));
  dark.setColor(QPalette::Highlight, QColor(0x4C, 0xC2, 0xFF));
  dark.setColor(QPalette::HighlightedText, Qt::black);
  return dark;
}

}  // namespace

class DarkModeTest : public WindowTest {
  Q_OBJECT

 private:
  QPalette systemPalette_;

  // The window as it shows a state when the system's palette is the one
  // given: as at start, the window is made under that palette.
  QImage Shown(const QPalette& system, const BringAbout& bringAbout) {
    QApplication::setPalette(system);
    OpenWindow();
    bringAbout(*window_);
    // No field holds the focus: its caret blinks, and its selection is drawn
    // in the system's colours on purpose.
    window_->setFocus(Qt::OtherFocusReason);
    const QImage image = window_->grab().toImage();
    CloseWindow();
    return image;
  }

  // The controls whose pixels differ, each with its first differing pixel.
  static QStringList Differences(const QImage& light, const QImage& dark, const QWidget& window) {
    QStringList differences;
    QSet<const QWidget*> named;
    for (int y = 0; y < light.height(); ++y) {
      for (int x = 0; x < light.width(); ++x) {
        if (light.pixel(x, y) == dark.pixel(x, y)) continue;
        const QPoint at = QPoint(x, y) / light.devicePixelRatio();
        const QWidget* control = window.childAt(at);
        if (named.contains(control)) continue;
        named.insert(control);
        differences << QStringLiteral(
                           "%1 at (%2, %3): %4 under the light palette, %5 under the dark")
                           .arg(control ? control->objectName() : QStringLiteral("the window"))
                           .arg(at.x())
                           .arg(at.y())
                           .arg(QColor(light.pixel(x, y)).name(), QColor(dark.pixel(x, y)).name());
      }
    }
    return differences;
  }

 private Q_SLOTS:
  void init() { systemPalette_ = QApplication::palette(); }
  void cleanup() { QApplication::setPalette(systemPalette_); }

  void panelsLookTheSame_data() { AddPanelStateRows(); }
  void panelsLookTheSame() {
    QFETCH(BringAbout, bringAbout);
    const QImage light =
        Shown(QPalette(QColor(0xF0, 0xF0, 0xF0), QColor(0xF0, 0xF0, 0xF0)), bringAbout);
    QVERIFY(errors_.isEmpty());
    const QImage dark = Shown(DarkPalette(), bringAbout);
    QVERIFY(errors_.isEmpty());
    QCOMPARE(dark.size(), light.size());
    // A window to name the controls by, laid out as the two were.
    OpenWindow();
    bringAbout(*window_);
    const QStringList differences = Differences(light, dark, *window_);
    CloseWindow();
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QStringLiteral("\n   "))));
  }
};

QTEST_MAIN(DarkModeTest)
#include "darkmode_test.moc"
