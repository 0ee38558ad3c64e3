// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The program draws its pictures from renderings made at build time
// (picture.cpp). Here they are held to the SVG drawn directly: same size,
// same pixels at 1x and 2x and at the window icon's sizes, and a picture
// drawn between its renderings that still looks like itself.
#include "picture.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>
#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;
using varnok::TPicture;

namespace {

QImage Blank(QSize logical, qreal ratio) {
  QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::transparent);
  return image;
}

QImage Drawn(const QString& name, QSize logical, qreal ratio) {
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

class TPictureTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sameAsTheSvg_data();
  void sameAsTheSvg();
  void betweenRenderings_data();
  void betweenRenderings();
  void missingPictureDrawsNothing();
};

void TPictureTest::sameAsTheSvg_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<qreal>("ratio");
  QTest::addColumn<QSize>("ownSize");

  const struct {
    const char* name;
    QSize size;
  } pictures[] = {
      {"clock", {24, 24}},     {"calculator", {24, 24}}, {"varnok-window", {24, 24}},
      {"clipboard", {24, 24}}, {"arrow-down", {24, 24}}, {"go", {16, 16}},
  };
  for (const auto& picture : pictures) {
    for (const qreal ratio : {1.0, 2.0}) {
      QTest::addRow("%s at %gx", picture.name, ratio)
          << QString::fromLatin1(picture.name) << picture.size << ratio << picture.size;
    }
  }
  // The window icon is rendered at the sizes the window is given.
  for (const int side : {16, 32, 64}) {
    QTest::addRow("window icon at %d", side)
        << u"varnok"_s << QSize(side, side) << qreal(1) << QSize(256, 256);
  }
}

// Within 2 of 255 per channel. A 1x picture stretched to 2x, one drawn off
// its pixel grid, or the colour stored other than premultiplied, is far
// outside that along every edge.
void TPictureTest::sameAsTheSvg() {
  QFETCH(QString, name);
  QFETCH(QSize, size);
  QFETCH(qreal, ratio);
  QFETCH(QSize, ownSize);

  const TPicture picture(u":/pictures/"_s + name + u".svg"_s);
  QVERIFY(picture.IsValid());
  QCOMPARE(picture.DefaultSize(), ownSize);
  const TDifference difference = Compare(Drawn(name, size, ratio), FromSvg(name, size, ratio));
  QVERIFY2(difference.largest <= 2, qPrintable(u"largest difference %1"_s.arg(difference.largest)));
}

void TPictureTest::betweenRenderings_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QSize>("size");
  QTest::addColumn<qreal>("ratio");
  QTest::addColumn<double>("limit");
  // Measured: 3.9, 3.7 and 1.2 when shrunk smoothly; 6.6, 7.1 and 2.7 when
  // shrunk by taking the nearest pixel.
  QTest::newRow("clock at 1.5x") << u"clock"_s << QSize(24, 24) << qreal(1.5) << 5.0;
  QTest::newRow("window icon at 24") << u"varnok"_s << QSize(24, 24) << qreal(1) << 5.0;
  QTest::newRow("window icon at 48") << u"varnok"_s << QSize(48, 48) << qreal(1) << 2.0;
}

// A size between two renderings (a screen scaled by 150 %, a 24-pixel icon)
// is drawn from the larger one, shrunk smoothly: it stays close to the SVG
// drawn at that size.
void TPictureTest::betweenRenderings() {
  QFETCH(QString, name);
  QFETCH(QSize, size);
  QFETCH(qreal, ratio);
  QFETCH(double, limit);
  const TDifference difference = Compare(Drawn(name, size, ratio), FromSvg(name, size, ratio));
  QVERIFY2(difference.mean < limit, qPrintable(u"mean difference %1"_s.arg(difference.mean)));
}

void TPictureTest::missingPictureDrawsNothing() {
  const TPicture picture(u":/pictures/none.svg"_s);
  QVERIFY(!picture.IsValid());
  QImage image = Blank(QSize(8, 8), 1);
  QPainter painter(&image);
  picture.Render(painter, QRectF(0, 0, 8, 8));
  painter.end();
  QCOMPARE(image, Blank(QSize(8, 8), 1));
}

QTEST_GUILESS_MAIN(TPictureTest)
#include "picture_test.moc"
