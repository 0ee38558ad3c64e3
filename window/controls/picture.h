// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// One of our pictures, named by its SVG resource (":/pictures/clock.svg").
// It is drawn from renderings of that SVG made at build time (at 1x and 2x of
// its own size; the window icon at the sizes a window icon takes): ready
// pixels, so that nothing is parsed or decoded, and neither Qt Svg nor an
// image plugin loaded, before the window shows.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>

class QPainter;

namespace varnok {

class TPicture {
 public:
  // A picture that cannot be read is not an error: it is invalid and draws nothing.
  explicit TPicture(const QString& svg);
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  bool IsValid() const;
  // The picture's own size, in device-independent pixels.
  QSize DefaultSize() const;
  // Draws the picture to fill target, sharp at the painter's device pixel ratio.
  void Render(QPainter& painter, const QRectF& target) const;
  // The picture at exactly this many pixels: the rendering of that size, else
  // one shrunk smoothly from the narrowest larger one; null when invalid.
  QImage Image(QSize pixels) const;

 private:
  struct TData;
  std::unique_ptr<TData> data_;
};

}  // namespace varnok
