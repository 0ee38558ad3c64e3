// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The panels as a person leaves them, for the tests that look at everything
// a panel shows: each state shows one panel with its fields, captions and
// display filled in, the longest texts among them. Brought about through the
// panels' own calls rather than keys and focus, so they need no active window.
#pragma once

#include <QLineEdit>
#include <QMetaType>
#include <QTest>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "calcmargin.h"

using BringAbout = std::function<void(varnok::TCalcMargin&)>;
Q_DECLARE_METATYPE(BringAbout)

struct PanelState {
  const char* name;
  BringAbout bringAbout;
};

namespace panelstates {

// Types the texts into the price fields (0 is Cost) as if each were entered
// in turn, and leaves the last one: the calculation that follows.
inline void Calculated(varnok::TCalcMargin& window,
                       std::initializer_list<std::pair<int, const char*>> typed) {
  window.ShowMarginPanel();
  for (const auto& [field, text] : typed) {
    window.Panel1->PriceFields()[field]->setText(QString::fromLatin1(text));
    window.State.LastEnteredField = field + 1;
  }
  window.Panel1->Calculate();
}

inline void Pressed(varnok::TCalcMargin& window,
                    std::initializer_list<varnok::TCalculatorButton> keys) {
  window.ShowCalculatorPanel();
  for (const varnok::TCalculatorButton key : keys) window.Panel2->Calculator1->Press(key);
}

inline void Typed(varnok::TCalcMargin& window, const char* field, const char* text) {
  window.findChild<QLineEdit*>(QString::fromLatin1(field))->setText(QString::fromLatin1(text));
}

}  // namespace panelstates

inline std::vector<PanelState> PanelStates() {
  using namespace varnok;
  using namespace panelstates;
  return {
      {"margin panel at start", [](TCalcMargin& window) { window.ShowMarginPanel(); }},
      {"margin panel after a calculation",
       [](TCalcMargin& window) {
         Calculated(window, {{0, "10"}, {1, "40"}});
       }},
      {"margin panel with a sale below cost",
       [](TCalcMargin& window) {
         Calculated(window, {{0, "20"}, {3, "10"}});
       }},
      {"margin panel with large amounts",
       [](TCalcMargin& window) {
         Calculated(window, {{0, "9876543.21"}, {1, "40"}});
       }},
      {"minutes panel after a fill-down and a conversion",
       [](TCalcMargin& window) {
         window.ShowMinutesPanel();
         Typed(window, "ItemsQtyTb", "12");
         Typed(window, "ItemsMinsTb", "7:30");
         window.Panel3->ItemsFillDownBtnClick();
         window.Panel3->ConvertMinutes(true);
       }},
      {"calculator after a sum",
       [](TCalcMargin& window) {
         Pressed(window, {cc1, cc2, ccAdd, cc3, ccEqual});
       }},
      // The memory column narrows the keys; 1 / 8100 shows 15 digits after
      // "0.000", the longest fixed-point result, and its sign makes it longer.
      {"calculator with the memory keys and its longest result",
       [](TCalcMargin& window) {
         Pressed(window,
                 {ccMToggle, cc1, ccDiv, cc8, cc1, cc0, cc0, ccEqual, ccChangeSign, ccMemStore});
       }},
  };
}

// A data function's rows: one a state, in the column "bringAbout".
inline void AddPanelStateRows() {
  QTest::addColumn<BringAbout>("bringAbout");
  for (const PanelState& state : PanelStates()) QTest::newRow(state.name) << state.bringAbout;
}
