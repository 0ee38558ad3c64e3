// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Pictures drawn from the PNGs the build renders from each SVG: NAME.png at
// the picture's own size and NAME@2x.png at twice that.
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

#include "picture.h"

namespace varnok {

struct TPicture::TData {
  QImage single;
  QImage twice;
};

TPicture::TPicture(const QString& svg) : data_(std::make_unique<TData>()) {
  if (!svg.endsWith(QLatin1String(".svg"))) return;
  const QString stem = svg.chopped(4);
  data_->single.load(stem + QLatin1String(".png"));
  data_->twice.load(stem + QLatin1String("@2x.png"));
}

TPicture::~TPicture() = default;

bool TPicture::IsValid() const {
  return !data_->single.isNull();
}

QSize TPicture::DefaultSize() const {
  return data_->single.size();
}

void TPicture::Render(QPainter& painter, const QRectF& target) const {
  if (!IsValid()) return;
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QSize pixels(static_cast<int>(std::lround(target.width() * ratio)),
                     static_cast<int>(std::lround(target.height() * ratio)));
  if (pixels.isEmpty()) return;
  // The smallest rendering that covers the target's pixels, else the largest.
  const QImage& source = data_->twice.isNull() || pixels.width() <= data_->single.width()
                             ? data_->single
                             : data_->twice;
  // Scaling the image itself averages the pixels it drops (the window icon is
  // drawn at a small part of its size); the painter's transform would not.
  const QImage image = source.size() == pixels
                           ? source
                           : source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  painter.drawImage(target, image);
}

}  // namespace varnok
