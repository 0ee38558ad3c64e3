// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The minutes panel: a working time becomes a fraction of an hour.
#pragma once

#include <QFrame>
#include <array>

#include "announcer.h"
#include "framepanel.h"
#include "glowbutton.h"
#include "number_text.h"
#include "numberedit.h"
#include "picturebutton.h"
#include "textbox.h"

namespace varnok {

class TMinutesPanel : public QFrame {
  Q_OBJECT

 public:
  TMinutesPanel(const TFormatSettings& settings, TAnnouncer& announcer, QWidget* parent);

  // MinsPanel1, MinsPanel2, MinsPanel4, MinsPanel3: the order they are rounded in.
  std::array<TFramePanel*, 4> FramePanels() const {
    return {MinsPanel1, MinsPanel2, MinsPanel4, MinsPanel3};
  }

  TPictureButton* ShowVarnokBtn = nullptr;
  TPictureButton* ShowCalculatorBtn2 = nullptr;

  void ConvertMinutes(bool computeFraction);
  void NormalizeItemMinutes();
  void ItemsFillDownBtnClick();
  void CopyFracToClipbdClick();
  void ClearMinsBtnClick();

 private:
  // Writes the text into the field and tells the announcer when it changed.
  void Write(TTextBox* field, const QString& text);

  const TFormatSettings& settings_;
  TAnnouncer& announcer_;
  TNumberEdit* ItemsQtyTb = nullptr;
  TTextBox* ItemsMinsTb = nullptr;
  TTextBox* MinsTb = nullptr;
  TNumberEdit* MinsFractionTb = nullptr;
  TFramePanel* MinsPanel1 = nullptr;
  TFramePanel* MinsPanel2 = nullptr;
  TFramePanel* MinsPanel3 = nullptr;
  TFramePanel* MinsPanel4 = nullptr;
  TPictureButton* ItemsFillDownBtn = nullptr;
  TPictureButton* MinsGObtn = nullptr;
  TPictureButton* CopyFracToClipbd = nullptr;
  TGlowButton* ClearMinsBtn = nullptr;
};

}  // namespace varnok
