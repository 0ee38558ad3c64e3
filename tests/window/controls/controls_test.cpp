// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "colours.h"
#include "fonts.h"
#include "framepanel.h"
#include "glowbutton.h"
#include "gradientstrip.h"
#include "picture.h"
#include "picturebutton.h"

using namespace Qt::StringLiterals;
using varnok::TFramePanel;
using varnok::TGlowButton;
using varnok::TPictureButton;

namespace {

// Compares red, green and blue separately, so a large error in one channel is not averaged away.
// Alpha is ignored.
bool Near(QColor actual, QColor expected, int tolerance) {
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Gives the colour as #AARRGGBB in a byte array, which converts to the const char* that QVERIFY2
// wants for its message.
QByteArray Describe(QColor colour) {
  return colour.name(QColor::HexArgb).toLatin1();
}

// Sends the enter or leave event straight to the widget and leaves the real mouse pointer alone.
// sendEvent returns after delivery, so callers can look at the result at once.
void Hover(QWidget* widget, bool over) {
  if (over) {
    const QPointF inside(2, 2);
    QEnterEvent enter(inside, inside, widget->mapToGlobal(inside));
    QCoreApplication::sendEvent(widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
  }
}

int CountPixels(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Counts exact matches. Pixels at the smoothed edges of letters are blends and do not count,
      // so a hit means a pixel fully covered in that colour.
      count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
  }
  return count;
}

}  // namespace

// Checks the shared colours, the embedded pictures and the custom controls, mostly by painting a
// control into an image and reading single pixels. The tests keep no common state: each builds its
// own widgets, and those with several cases take them from the matching _data slot.
class TControlsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void colours_data();
  void colours();
  void pictures_data();
  void pictures();
  void buttonsNeverTakeTheFocus_data();
  void buttonsNeverTakeTheFocus();
  void pictureButtonBorderOnlyWhileHovered();
  void glowButtonColours_data();
  void glowButtonColours();
  void glowButtonCaptionIsTheBoldStandIn();
  void framePanelColourReachesTheField_data();
  void framePanelColourReachesTheField();
  void framePanelCorners_data();
  void framePanelCorners();
  void framePanelCornerClickFallsThrough();
  void framePanelCornersFollowResize();
  void gradientStripShadesDownwards();
};

void TControlsTest::colours_data() {
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<QString>("rgb");

  // The expected side is spelled out as text instead of reusing the constant, so a changed
  // constant is noticed. QtTest turns the literal into the QString the column holds.
  QTest::newRow("panel blue") << varnok::colour::PanelBlue << "#d5e4f2";
  QTest::newRow("header blue") << varnok::colour::HeaderBlue << "#c0d2f1";
  QTest::newRow("label blue") << varnok::colour::LabelBlue << "#3d6def";
  QTest::newRow("frame white") << varnok::colour::FrameWhite << "#f0f8f9";
  QTest::newRow("entered") << varnok::colour::Entered << "#fefefe";
  QTest::newRow("warning red") << varnok::colour::WarningRed << "#ca0000";
  QTest::newRow("result green") << varnok::colour::ResultGreen << "#008000";
  QTest::newRow("clear blue") << varnok::colour::ClearBlue << "#0058fd";
  QTest::newRow("glow rest top") << varnok::colour::GlowRestTop << "#d5e4f2";
  QTest::newRow("glow rest bottom") << varnok::colour::GlowRestBottom << "#f2f2f2";
  QTest::newRow("glow rest border") << varnok::colour::GlowRestBorder << "#9bb9e0";
  QTest::newRow("glow hover upper top") << varnok::colour::GlowHoverUpperTop << "#fffdeb";
  QTest::newRow("glow hover upper bottom") << varnok::colour::GlowHoverUpperBottom << "#ffecac";
  QTest::newRow("glow hover lower top") << varnok::colour::GlowHoverLowerTop << "#ffda59";
  QTest::newRow("glow hover lower bottom") << varnok::colour::GlowHoverLowerBottom << "#ffe9a4";
  QTest::newRow("glow hover border") << varnok::colour::GlowHoverBorder << "#dbce99";
  QTest::newRow("glow pressed upper top") << varnok::colour::GlowPressedUpperTop << "#f1af76";
  QTest::newRow("glow pressed upper bottom") << varnok::colour::GlowPressedUpperBottom << "#f39041";
  QTest::newRow("glow pressed lower top") << varnok::colour::GlowPressedLowerTop << "#f1720e";
  QTest::newRow("glow pressed lower bottom") << varnok::colour::GlowPressedLowerBottom << "#fd9f4c";
  QTest::newRow("glow pressed border") << varnok::colour::GlowPressedBorder << "#7b6645";
  QTest::newRow("glow pressed caption") << varnok::colour::GlowPressedCaption << "#ff0000";
}

// The layout's integers hold blue in the high byte; the RGB forms are the
// same colours written the other way round.
void TControlsTest::colours() {
  QFETCH(QColor, colour);
  QFETCH(QString, rgb);
  // name() gives lower-case #rrggbb without alpha, hence the spelling in the table. As an example,
  // #d5e4f2 is 0xF2E4D5 with blue in the high byte, and taking that unconverted would yield
  // #f2e4d5.
  QCOMPARE(colour.name(), rgb);
}

void TControlsTest::pictures_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QSize>("size");

  // The :/ prefix names a picture compiled into the program, so no file on disk is needed.
  QTest::newRow("clock face") << ":/pictures/clock.svg" << QSize(24, 24);
  QTest::newRow("pocket calculator") << ":/pictures/calculator.svg" << QSize(24, 24);
  QTest::newRow("window with fields") << ":/pictures/varnok-window.svg" << QSize(24, 24);
  QTest::newRow("clipboard") << ":/pictures/clipboard.svg" << QSize(24, 24);
  QTest::newRow("arrow down") << ":/pictures/arrow-down.svg" << QSize(24, 24);
  QTest::newRow("GO") << ":/pictures/go.svg" << QSize(16, 16);
  QTest::newRow("window icon") << ":/pictures/varnok.svg" << QSize(256, 256);
}

// Also proves that the rendered pictures survive the static link.
void TControlsTest::pictures() {
  QFETCH(QString, path);
  QFETCH(QSize, size);

  const varnok::TPicture picture(path);
  // Asked before the size, so that a picture that failed to load is reported as such and not as a
  // wrong size.
  QVERIFY(picture.IsValid());
  QCOMPARE(picture.DefaultSize(), size);
  // Building a button from the same path shows that the control finds the picture as well.
  QVERIFY(TPictureButton(path, u"hint"_s).HasPicture());
}

void TControlsTest::buttonsNeverTakeTheFocus_data() {
  QTest::addColumn<bool>("glow");
  QTest::newRow("glow button") << true;
  QTest::newRow("picture button") << false;
}

void TControlsTest::buttonsNeverTakeTheFocus() {
  QFETCH(bool, glow);

  // Lives on the stack and owns the layout, the field and the button, so all of them go when the
  // test returns.
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* field = new QLineEdit(&window);
  layout->addWidget(field);
  QAbstractButton* button = nullptr;
  if (glow) {
    button = new TGlowButton(u"Clear"_s, &window);
  } else {
    button = new TPictureButton(u":/pictures/clock.svg"_s, u"Minutes Calculator"_s, &window);
  }
  layout->addWidget(button);
  window.show();
  window.activateWindow();
  // hasFocus is false in an inactive window, so the focus checks need this wait.
  QVERIFY(QTest::qWaitForWindowActive(&window));
  field->setFocus();

  QSignalSpy clicks(button, &QAbstractButton::clicked);
  QTest::mouseClick(button, Qt::LeftButton);
  // Proves that the click arrived. Without it, the focus check that follows would also pass for a
  // button that ignored the mouse.
  QCOMPARE(clicks.size(), 1);
  QVERIFY(field->hasFocus());

  // The button is the sole other control in the window. As it refuses Tab focus, the chain leads
  // from the field back to the field.
  QTest::keyClick(field, Qt::Key_Tab);
  QVERIFY(field->hasFocus());
}

void TControlsTest::pictureButtonBorderOnlyWhileHovered() {
  QWidget panel;
  panel.setAutoFillBackground(true);
  // A palette made from one colour uses it for the window background too, and autoFillBackground
  // paints that behind the button.
  panel.setPalette(QPalette(varnok::colour::PanelBlue));
  panel.resize(40, 40);
  auto* button = new TPictureButton(u":/pictures/clock.svg"_s, u"Minutes Calculator"_s, &panel);
  QCOMPARE(button->size(), QSize(28, 29));
  QCOMPARE(button->toolTip(), u"Minutes Calculator"_s);
  QCOMPARE(button->accessibleName(), u"Minutes Calculator"_s);

  // The button sits at the panel's origin and is 29 pixels high, so row 14 is its middle and
  // column 0 its left border, clear of the corners.
  const QPoint leftEdge(0, 14);
  // Grabs the panel afresh on each call, so the pixel reflects the hover state of that moment. The
  // panel need not be on screen for this.
  const auto edge = [&] { return panel.grab().toImage().pixelColor(leftEdge); };
  QCOMPARE(edge(), varnok::colour::PanelBlue);
  Hover(button, true);
  // Just asks for a difference, which leaves the border colour open. At rest the pixel must be
  // exactly the panel's colour, so nothing may be painted there.
  QVERIFY(edge() != varnok::colour::PanelBlue);
  Hover(button, false);
  QCOMPARE(edge(), varnok::colour::PanelBlue);
}

void TControlsTest::glowButtonColours_data() {
  QTest::addColumn<bool>("hovered");
  QTest::addColumn<bool>("pressed");
  QTest::addColumn<int>("state");
  QTest::addColumn<QColor>("upperTop");
  QTest::addColumn<QColor>("lowerBottom");
  QTest::addColumn<QColor>("border");
  QTest::addColumn<QColor>("caption");

  // Colours are given as RGB numbers and not through the named constants, so the table checks what
  // is painted independently of them. Hovering changes the background and border but keeps the
  // caption blue; pressing turns it red.
  QTest::newRow("at rest") << false << false << int(TGlowButton::EState::Rest) << QColor(0xD5E4F2)
                           << QColor(0xF2F2F2) << QColor(0x9BB9E0) << QColor(0x0058FD);
  QTest::newRow("mouse over it") << true << false << int(TGlowButton::EState::Hover)
                                 << QColor(0xFFFDEB) << QColor(0xFFE9A4) << QColor(0xDBCE99)
                                 << QColor(0x0058FD);
  QTest::newRow("pressed") << true << true << int(TGlowButton::EState::Pressed) << QColor(0xF1AF76)
                           << QColor(0xFD9F4C) << QColor(0x7B6645) << QColor(0xFF0000);
}

void TControlsTest::glowButtonColours() {
  QFETCH(bool, hovered);
  QFETCH(bool, pressed);
  QFETCH(int, state);
  QFETCH(QColor, upperTop);
  QFETCH(QColor, lowerBottom);
  QFETCH(QColor, border);
  QFETCH(QColor, caption);

  QWidget window;
  auto* button = new TGlowButton(u"Clear"_s, &window);
  button->setGeometry(10, 10, 49, 23);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  if (hovered) {
    // Comes before the press because the pressed row also has the mouse over the button.
    Hover(button, true);
  }
  if (pressed) {
    QTest::mousePress(button, Qt::LeftButton);
  }
  // Read while the mouse button is still down. The enum is compared as int to match the column.
  QCOMPARE(int(button->State()), state);

  // The picture has to be taken before the release, or the pressed row would show another state.
  // The release then comes ahead of the colour checks, since a failed check leaves the function.
  const QImage image = button->grab().toImage();
  if (pressed) {
    QTest::mouseRelease(button, Qt::LeftButton);
  }
  const int middle = image.width() / 2;
  // One pixel in from the top and bottom the gradients have barely moved.
  const QColor top = image.pixelColor(middle, 1);
  // For the 23-pixel-high button at a scale of one this is row 21, the mirror image of row 1
  // above.
  const QColor bottom = image.pixelColor(middle, image.height() - 2);
  const QColor edge = image.pixelColor(0, image.height() / 2);
  QVERIFY2(Near(top, upperTop, 12), Describe(top));
  QVERIFY2(Near(bottom, lowerBottom, 12), Describe(bottom));
  // The border is one flat colour, so the tolerance is 1 here against 12 for the gradients.
  QVERIFY2(Near(edge, border, 1), Describe(edge));
  // One fully covered pixel is enough, as the exact letter shapes depend on the font in use.
  QVERIFY(CountPixels(image, caption) > 0);
}

void TControlsTest::framePanelColourReachesTheField_data() {
  // Both orders are tried because a field can meet the colour in two ways: it is there when the
  // colour changes, or it is added to a panel already coloured.
  QTest::addColumn<bool>("fieldFirst");
  QTest::newRow("field made before the change") << true;
  QTest::newRow("field made after the change") << false;
}

void TControlsTest::framePanelColourReachesTheField() {
  QFETCH(bool, fieldFirst);

  TFramePanel panel;
  panel.resize(115, 30);
  QLineEdit* field = nullptr;
  auto makeField = [&] {
    field = new QLineEdit(&panel);
    field->setFrame(false);
    field->setGeometry(3, 3, 107, 25);
  };
  if (fieldFirst) {
    makeField();
    // No colour has been set yet, so a new field already receives the panel's default.
    QCOMPARE(field->palette().color(QPalette::Base), QColor(0xF0F8F9));
  }
  panel.SetColour(QColor(0xFEFEFE));
  if (!fieldFirst) {
    makeField();
  }
  QCOMPARE(panel.Colour(), QColor(0xFEFEFE));
  QCOMPARE(field->palette().color(QPalette::Base), QColor(0xFEFEFE));
  QImage image = panel.grab().toImage();
  // Column 1 lies left of the field, which starts at 3, and shows the panel itself. Column 60 in
  // the next line lies inside the field.
  QCOMPARE(image.pixelColor(1, 15), QColor(0xFEFEFE));
  QCOMPARE(image.pixelColor(60, 15), QColor(0xFEFEFE));
  // The Windows Vista style draws a field white unless the field's own
  // palette sets Base; inherited is not enough there.
  QVERIFY(field->palette().resolveMask() & (QPalette::ResolveMask(1) << QPalette::Base));

  // A second change must reach the field too, whichever way it was first coloured.
  panel.SetColour(QColor(0xF0F8F9));
  QCOMPARE(field->palette().color(QPalette::Base), QColor(0xF0F8F9));
  image = panel.grab().toImage();
  QCOMPARE(image.pixelColor(60, 15), QColor(0xF0F8F9));
}

void TControlsTest::framePanelCorners_data() {
  QTest::addColumn<QPoint>("point");
  QTest::addColumn<bool>("inside");

  // On a panel of 115 by 30 the pixels run from 0 to 114 and 0 to 29. The corner pixels are cut,
  // while their diagonal neighbours such as (1, 1) stay.
  QTest::newRow("top-left corner") << QPoint(0, 0) << false;
  QTest::newRow("top-right corner") << QPoint(114, 0) << false;
  QTest::newRow("bottom-left corner") << QPoint(0, 29) << false;
  QTest::newRow("bottom-right corner") << QPoint(114, 29) << false;
  QTest::newRow("diagonally in from a corner") << QPoint(1, 1) << true;
  QTest::newRow("diagonally in from the opposite corner") << QPoint(113, 28) << true;
  QTest::newRow("middle of the top edge") << QPoint(57, 0) << true;
  QTest::newRow("middle of the left edge") << QPoint(0, 15) << true;
  QTest::newRow("middle of the right edge") << QPoint(114, 15) << true;
  QTest::newRow("middle of the bottom edge") << QPoint(57, 29) << true;
  // Column 115 is the first one past the right edge, so the mask may not reach beyond the panel.
  QTest::newRow("beyond the panel") << QPoint(115, 15) << false;
}

void TControlsTest::framePanelCorners() {
  QFETCH(QPoint, point);
  QFETCH(bool, inside);

  TFramePanel panel;
  panel.resize(115, 30);
  // Called after the resize, so the mask is made for 115 by 30. Without a mask the region would be
  // empty, contain no point and fail the rows that expect true.
  panel.RoundPanelCorners();
  QCOMPARE(panel.mask().contains(point), inside);
}

void TControlsTest::framePanelCornerClickFallsThrough() {
  QWidget parent;
  parent.resize(200, 100);
  auto* panel = new TFramePanel(&parent);
  panel->setGeometry(70, 31, 115, 30);
  auto* field = new QLineEdit(panel);
  field->setGeometry(3, 3, 107, 25);
  panel->RoundPanelCorners();

  // childAt respects masks: at a cut corner it finds no child, so a click there goes to the
  // parent. The opposite corner is 70 + 114 = 184 and 31 + 29 = 60.
  QCOMPARE(parent.childAt(70, 31), nullptr);
  QCOMPARE(parent.childAt(184, 60), nullptr);
  // One pixel diagonally in, the point belongs to the panel again. (100, 45) is (30, 14) within
  // the panel and falls on the field.
  QCOMPARE(parent.childAt(71, 32), panel);
  QCOMPARE(parent.childAt(100, 45), field);
}

void TControlsTest::framePanelCornersFollowResize() {
  QWidget parent;
  auto* panel = new TFramePanel(&parent);
  panel->resize(115, 30);
  panel->RoundPanelCorners();
  parent.show();
  // Qt delays resize events for widgets that are not visible, so the window is shown before the
  // size changes.
  QVERIFY(QTest::qWaitForWindowExposed(&parent));
  panel->resize(60, 20);
  // A mask left over from the old size would still span 115 by 30 and contain (59, 19), which is
  // now a cut corner.
  QCOMPARE(panel->mask().boundingRect(), QRect(0, 0, 60, 20));
  QVERIFY(!panel->mask().contains(QPoint(59, 19)));
  QVERIFY(panel->mask().contains(QPoint(59, 10)));
}

void TControlsTest::gradientStripShadesDownwards() {
  varnok::TGradientStrip strip;
  strip.resize(293, 32);
  const QImage image = strip.grab().toImage();
  // Left edge, middle and right edge must agree, since the shade may change downwards but not
  // across.
  for (const int x : {0, 146, 292}) {
    const QColor top = image.pixelColor(x, 0);
    const QColor bottom = image.pixelColor(x, 31);
    // From top to bottom red rises from 0xC0 to 0xD5, which is 21 steps over 32 rows. That is
    // under one step per row, so a tolerance of 2 leaves room for rounding at the end rows.
    QVERIFY2(Near(top, QColor(0xC0D2F1), 2), Describe(top));
    QVERIFY2(Near(bottom, QColor(0xD5E4F2), 2), Describe(bottom));
  }
}

void TControlsTest::glowButtonCaptionIsTheBoldStandIn() {
  // Has to run before the button is made, so that a font the program carries can be found when the
  // caption's font is chosen.
  const QStringList registered = varnok::InstallFonts();
#ifdef _WIN32
  // Windows lacks the stand-in: the program carries it.
  QCOMPARE(registered, QStringList{u"Comfortaa"_s});
#else
  QCOMPARE(registered, QStringList{});
#endif
  if (varnok::HasCaptionFace()) {
    QSKIP("The caption face itself is installed here: no stand-in is drawn.");
  }

  const TGlowButton button(u"Clear"_s);
  // QFontInfo describes the font actually found, while font() merely repeats what was asked for. A
  // missing family would thus show up here under another name.
  const QFontInfo caption(button.font());
  QCOMPARE(caption.family(), u"Comfortaa"_s);
  QVERIFY(caption.bold());
  QCOMPARE(caption.pixelSize(), 16);
}

QTEST_MAIN(TControlsTest)
#include "controls_test.moc"
