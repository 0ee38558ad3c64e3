// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A header strip shading from header blue at its top to panel blue at its
// bottom.
#pragma once

#include <QWidget>

namespace varnok {

class TGradientStrip : public QWidget {
  Q_OBJECT

 public:
  explicit TGradientStrip(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace varnok
