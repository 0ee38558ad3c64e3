// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Pictures drawn as vectors through the painter, sharp at any size.
#include <QSvgRenderer>

#include "picture.h"

namespace varnok {

struct TPicture::TData {
  QSvgRenderer renderer;
};

TPicture::TPicture(const QString& svg) : data_(std::make_unique<TData>()) {
  data_->renderer.load(svg);
}

TPicture::~TPicture() = default;

bool TPicture::IsValid() const {
  return data_->renderer.isValid();
}

QSize TPicture::DefaultSize() const {
  return data_->renderer.defaultSize();
}

void TPicture::Render(QPainter& painter, const QRectF& target) const {
  data_->renderer.render(&painter, target);
}

}  // namespace varnok
