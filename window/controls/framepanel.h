// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The small borderless panel behind an entry field. The field shows the
// panel's colour as its background and follows it whenever it changes.
#pragma once

#include <QColor>
#include <QWidget>

namespace varnok {

class TFramePanel : public QWidget {
  Q_OBJECT

 public:
  explicit TFramePanel(QWidget* parent = nullptr);

  QColor Colour() const { return colour_; }
  // The panel's and its fields' background.
  void SetColour(const QColor& colour);

  // Rounds the corners by 5 x 5 px ellipses; outside them the panel is
  // neither drawn nor hit by the mouse. Kept through later resizes.
  void RoundPanelCorners();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void childEvent(QChildEvent* event) override;

 private:
  QColor colour_;
  bool rounded_ = false;
};

}  // namespace varnok
