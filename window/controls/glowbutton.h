// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A gradient push button that never takes the keyboard focus, so pressing it
// leaves no field.
#pragma once

#include <QColor>
#include <QPushButton>

namespace varnok {

class TGlowButton : public QPushButton {
  Q_OBJECT

 public:
  enum class EState { Rest, Hover, Pressed };

  // Each half of the face shades from top to bottom.
  struct TColours {
    QColor upperTop;
    QColor upperBottom;
    QColor lowerTop;
    QColor lowerBottom;
    QColor border;
    QColor caption;
  };

  explicit TGlowButton(const QString& caption, QWidget* parent = nullptr);

  EState State() const;
  static TColours ColoursOf(EState state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  bool hovered_ = false;
};

}  // namespace varnok
