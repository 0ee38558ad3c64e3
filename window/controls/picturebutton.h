// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A flat 28 x 29 button showing a picture, with a border only while the
// mouse is over it. It never takes the keyboard focus, so clicking it leaves
// no field.
#pragma once

#include <QAbstractButton>

#include "picture.h"

namespace varnok {

class TPictureButton : public QAbstractButton {
  Q_OBJECT

 public:
  // picture: one of our SVG pictures, drawn at its own size in the middle;
  // hint: the tooltip and the accessible name.
  TPictureButton(const QString& picture, const QString& hint, QWidget* parent = nullptr);

  bool HasPicture() const { return picture_.IsValid(); }
  bool Hovered() const { return hovered_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TPicture picture_;
  bool hovered_ = false;
};

}  // namespace varnok
