// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The Windows build draws its pictures from PNGs rendered at build time
// (picture_png.cpp). Here, where Qt Svg is at hand, they are held to the SVG
// drawn directly: same size, same pixels at 1x and 2x, and a window icon
// that still looks like itself when scaled down.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>
#include <algorithm>
#include <cstdlib>

#include "picture.h"

using namespace Qt::StringLiterals;
using varnok::TPicture;

namespace {

QImage Blank(QSize logical, qreal ratio) {
  QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  return image;
}

QImage FromPng(const QString& name, QSize logical, qreal ratio) {
  QImage image = Blank(logical, ratio);
  QPainter painter(&image);
  TPicture(u":/pictures/"_s + name + u".svg"_s).Render(painter, QRectF(QPointF(0, 0), logical));
  return image;
}

QImage FromSvg(const QString& name, QSize logical, qreal ratio) {
  QImage image = Blank(logical, ratio);
  QPainter painter(&image);
  QSvgRenderer(QStringLiteral(VARNOK_ASSETS_DIR "/") + name + u".svg"_s)
      .render(&painter, QRectF(QPointF(0, 0), logical));
  return image;
}

struct TDifference {
  int largest = 0;
  double mean = 0;
};

TDifference Compare(const QImage& a, const QImage& b) {
  TDifference difference;
  long long total = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      for (const int d :
           {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q)}) {
        difference.largest = std::max(difference.largest, std::abs(d));
        total += std::abs(d);
      }
    }
  }
  difference.mean = static_cast<double>(total) / (4.0 * a.width() * a.height());
  return difference;
}

}  // namespace

class TPicturePngTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sameAsTheSvg_data();
  void sameAsTheSvg();
  void windowIconScaledDown_data();
  void windowIconScaledDown();
  void missingPictureDrawsNothing();
};

void TPicturePngTest::sameAsTheSvg_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<qreal>("ratio");

  const struct {
    const char* name;
    QSize size;
  } pictures[] = {
      {"clock", {24, 24}},     {"calculator", {24, 24}}, {"varnok-window", {24, 24}},
      {"clipboard", {24, 24}}, {"arrow-down", {24, 24}}, {"go", {16, 16}},
      {"varnok", {256, 256}},
  };
  for (const auto& picture : pictures) {
    for (const qreal ratio : {1.0, 2.0}) {
      QTest::addRow("%s at %gx", picture.name, ratio)
          << QString::fromLatin1(picture.name) << picture.size << ratio;
    }
  }
}

// Within 2 of 255 per channel: the PNG round trip stores unpremultiplied
// colour. A 1x picture stretched to 2x, or one drawn off its pixel grid, is
// far outside that along every edge.
void TPicturePngTest::sameAsTheSvg() {
  QFETCH(QString, name);
  QFETCH(QSize, size);
  QFETCH(qreal, ratio);

  const TPicture picture(u":/pictures/"_s + name + u".svg"_s);
  QVERIFY(picture.IsValid());
  QCOMPARE(picture.DefaultSize(), size);
  const TDifference difference = Compare(FromPng(name, size, ratio), FromSvg(name, size, ratio));
  QVERIFY2(difference.largest <= 2, qPrintable(u"largest difference %1"_s.arg(difference.largest)));
}

void TPicturePngTest::windowIconScaledDown_data() {
  QTest::addColumn<int>("side");
  QTest::addColumn<double>("limit");
  // Measured: 4.4, 0.7 and 0.2 when shrunk smoothly; 12.5, 5.3 and 2.6 when
  // shrunk by taking the nearest pixel.
  QTest::newRow("16") << 16 << 6.0;
  QTest::newRow("32") << 32 << 2.0;
  QTest::newRow("64") << 64 << 1.0;
}

// The window icon is drawn at 16 to 64 pixels from the 256-pixel rendering:
// the scaled-down picture stays close to the SVG drawn at that size.
void TPicturePngTest::windowIconScaledDown() {
  QFETCH(int, side);
  QFETCH(double, limit);
  const QSize size(side, side);
  const TDifference difference =
      Compare(FromPng(u"varnok"_s, size, 1), FromSvg(u"varnok"_s, size, 1));
  QVERIFY2(difference.mean < limit, qPrintable(u"mean difference %1"_s.arg(difference.mean)));
}

void TPicturePngTest::missingPictureDrawsNothing() {
  const TPicture picture(u":/pictures/none.svg"_s);
  QVERIFY(!picture.IsValid());
  QImage image = Blank(QSize(8, 8), 1);
  QPainter painter(&image);
  picture.Render(painter, QRectF(0, 0, 8, 8));
  painter.end();
  QCOMPARE(image, Blank(QSize(8, 8), 1));
}

QTEST_GUILESS_MAIN(TPicturePngTest)
#include "picture_png_test.moc"
