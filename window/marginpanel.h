// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The margin panel: five linked price fields, the GST and Profit captions,
// the discount warning, Clear and the formula menus.
#pragma once

#include <QFrame>
#include <QLabel>
#include <array>

#include "announcer.h"
#include "framepanel.h"
#include "glowbutton.h"
#include "margin.h"
#include "numberedit.h"
#include "picturebutton.h"

namespace varnok {

// The window's figures that outlive one event: set at creation (GSTrate,
// GST), by each solver run (Profit) and by the price fields' enter handlers.
struct TMarginState {
  Currency GSTrate = 0;
  Currency GST = 0;
  Currency Profit = 0;
  int LastEnteredField = kNoFieldEntered;
};

class TMarginPanel : public QFrame, private MarginPanel {
  Q_OBJECT

 public:
  TMarginPanel(TMarginState& state, const TFormatSettings& settings, TAnnouncer& announcer,
               QWidget* parent);

  // The five price fields in tab order, Cost first.
  const std::array<TNumberEdit*, kPriceFieldCount>& PriceFields() const { return fields_; }
  // The nine frame panels of the window are rounded when it is first shown.
  const std::array<TFramePanel*, kPriceFieldCount>& FramePanels() const { return frames_; }

  void Calculate();
  void TrimFieldText(TNumberEdit* field);
  void ClearButtonClick();

  TPictureButton* ShowMinutesCalculatorBtn = nullptr;
  TPictureButton* ShowCalculatorBtn = nullptr;

 private:
  std::u16string FieldText(PriceField field) const override;
  void SetFieldText(PriceField field, const std::u16string& text) override;
  void SetGSTCaption(const std::u16string& caption) override;
  void SetProfitCaption(const std::u16string& caption) override;
  void SetDiscountWarningVisible(bool visible) override;

  void Enter(int enteredField);

  TMarginState& state_;
  const TFormatSettings& settings_;
  TAnnouncer& announcer_;
  std::array<TNumberEdit*, kPriceFieldCount> fields_{};
  std::array<TFramePanel*, kPriceFieldCount> frames_{};
  QLabel* ProfitLbl = nullptr;
  QLabel* GSTLbl = nullptr;
  QLabel* DiscountWarningLbl = nullptr;
  TGlowButton* ClearButton = nullptr;
};

}  // namespace varnok
