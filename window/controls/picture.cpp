// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "picture.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QResource>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace varnok {
namespace {

// Reads the little-endian numbers of a picture file, and tells whether the
// file held every one of them.
class TReader {
 public:
  explicit TReader(const QByteArray& bytes) : bytes_(bytes) {}

  bool Has(qsizetype count) const { return bytes_.size() - at_ >= count; }
  // A number of size bytes.
  std::uint32_t Read(int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[at_ + i])) << (8 * i);
    }
    at_ += size;
    return value;
  }
  // count 32-bit pixels, into to.
  void ReadPixels(uchar* to, int count) {
    qFromLittleEndian<quint32>(bytes_.constData() + at_, count, to);
    at_ += qsizetype{count} * 4;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  const QByteArray& bytes_;
  qsizetype at_ = 0;
};

}  // namespace

struct TPicture::TData {
  QSize own;
  std::vector<QImage> renderings;  // narrowest first
};

// The file beside the SVG's name holds the picture rendered at build time
// (packaging/render): its own size, then each rendering's size and pixels.
TPicture::TPicture(const QString& svg) : data_(std::make_unique<TData>()) {
  if (!svg.endsWith(QLatin1String(".svg"))) return;
  const QResource resource(svg.chopped(4) + QLatin1String(".pixels"));
  if (!resource.isValid()) return;
  const QByteArray bytes = resource.uncompressedData();
  TReader reader(bytes);
  if (!bytes.startsWith("VKPX") || !reader.Has(10)) return;
  reader.Read(4);
  const auto ownWidth = static_cast<int>(reader.Read(2));
  const auto ownHeight = static_cast<int>(reader.Read(2));
  const auto count = static_cast<int>(reader.Read(2));
  std::vector<QImage> renderings;
  for (int i = 0; i < count; ++i) {
    if (!reader.Has(4)) return;
    const auto width = static_cast<int>(reader.Read(2));
    const auto height = static_cast<int>(reader.Read(2));
    if (width == 0 || height == 0 || !reader.Has(qsizetype{width} * height * 4)) return;
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) reader.ReadPixels(image.scanLine(y), width);
    renderings.push_back(std::move(image));
  }
  if (!reader.AtEnd() || renderings.empty() || ownWidth == 0 || ownHeight == 0) return;
  std::stable_sort(renderings.begin(), renderings.end(),
                   [](const QImage& a, const QImage& b) { return a.width() < b.width(); });
  data_->own = QSize(ownWidth, ownHeight);
  data_->renderings = std::move(renderings);
}

TPicture::~TPicture() = default;

bool TPicture::IsValid() const {
  return !data_->renderings.empty();
}

QSize TPicture::DefaultSize() const {
  return data_->own;
}

QImage TPicture::Image(QSize pixels) const {
  if (!IsValid() || pixels.isEmpty()) return QImage();
  // The narrowest rendering that covers the pixels, else the widest.
  const QImage* source = &data_->renderings.back();
  for (const QImage& rendering : data_->renderings) {
    if (rendering.width() >= pixels.width()) {
      source = &rendering;
      break;
    }
  }
  // Scaling the image itself averages the pixels it drops; the painter's
  // transform would not.
  return source->size() == pixels
             ? *source
             : source->scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TPicture::Render(QPainter& painter, const QRectF& target) const {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QImage image = Image(QSize(static_cast<int>(std::lround(target.width() * ratio)),
                                   static_cast<int>(std::lround(target.height() * ratio))));
  if (!image.isNull()) painter.drawImage(target, image);
}

}  // namespace varnok
