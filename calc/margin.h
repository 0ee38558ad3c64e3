// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The margin solver: from whichever of the five price fields hold text it
// works out the others and writes them back through a small panel interface.
#pragma once

#include <string>

#include "extended.h"
#include "number_text.h"

namespace varnok {

enum class PriceField { Cost, Margin, Markup, Retail, RetailInc };
inline constexpr int kPriceFieldCount = 5;

// Values of LastEnteredField: which price field the user entered last.
enum EnteredField : int {
  kNoFieldEntered = 0,
  kCostEntered = 1,
  kMarginEntered = 2,
  kMarkupEntered = 3,
  kRetailEntered = 4,
  kRetailIncEntered = 5,
};

// What the solver needs of the margin panel. A write is visible to the next
// read in the same run.
class MarginPanel {
 public:
  virtual ~MarginPanel() = default;
  virtual std::u16string FieldText(PriceField field) const = 0;
  virtual void SetFieldText(PriceField field, const std::u16string& text) = 0;
  virtual void SetGSTCaption(const std::u16string& caption) = 0;
  virtual void SetProfitCaption(const std::u16string& caption) = 0;
  virtual void SetDiscountWarningVisible(bool visible) = 0;
};

// The working values of one run, as stored integers.
struct MarginFigures {
  Currency Cost = 0;
  Currency Margin = 0;
  Currency Markup = 0;
  Currency Retail = 0;
  Currency RetailInc = 0;
};

// The formulas, on stored integers (margin and markup in percent, 1000000 is
// 100 %). Each raises EZeroDivide / EInvalidOp as its division or round
// demands, before any infinity or NaN could exist.
Currency RetailFromMargin(Currency C, Currency M);  // whole cents
Currency RetailFromMarkup(Currency C, Currency K);  // whole cents
Currency CentsToRetail(Currency t);
Currency CostFromMargin(Currency R, Currency M);
Currency CostFromMarkup(Currency R, Currency K);
Currency RetailFromRetailInc(Currency I, Currency G);
Currency RetailIncFromRetail(Currency R, Currency G);
Currency MarginFrom(Currency R, Currency C);
Currency MarkupFrom(Currency R, Currency C);

// The agreement test of the all-known case, short-circuiting in order.
bool PricesAgree(const MarginFigures& figures, Currency G);

// Works margin and markup out of Retail and Cost (each only when its divisor
// is non-zero) and writes both fields.
void DeriveMarginAndMarkup(MarginPanel& panel, MarginFigures& figures,
                           const TFormatSettings& settings);

// Reads Retail incl. GST back and captions the GST label with its difference
// to Retail.
void RefreshGSTLabel(MarginPanel& panel, Currency Retail, const TFormatSettings& settings);

// One run of the solver. Profit is zeroed first and set to Retail - Cost when
// the run completes. Errors propagate with what was written so far left in
// place.
void Calculate(MarginPanel& panel, int LastEnteredField, Currency GST, Currency& Profit,
               const TFormatSettings& settings);

// The GST multiplier for a rate in percent: rate / 100 + 1 (15 gives 1.15).
Currency GSTFromRate(Currency GSTrate);

}  // namespace varnok
