// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "margin.h"

#include "errors.h"

namespace varnok {
namespace {

// Widening is exact, since the 64-bit significand holds every int64 value. Products of stored
// values are then formed in extended, where they cannot wrap as integers would.
Extended E(Currency value) {
  return static_cast<Extended>(value);
}

// 100 % as a stored integer, and the constants the formulas scale by.
constexpr Extended kHundredPercent = 1000000;
constexpr Extended kPercentScale = 100000000;

// a - b for two stored integers, raising EInvalidOp when it leaves the range.
Currency CheckedDifference(Currency a, Currency b) {
  Currency difference;
  if (__builtin_sub_overflow(a, b, &difference)) throw EInvalidOp();
  return difference;
}

// The state of one Calculate call. A path reads the texts it needs into f, works out the rest and
// writes results back; Calculate then takes the profit and the discount warning from f, not from
// the panel.
class Run {
 public:
  Run(MarginPanel& panel, Currency gst, const TFormatSettings& settings)
      : panel_(panel), G_(gst), settings_(settings) {}

  bool Filled(PriceField field) const { return !panel_.FieldText(field).empty(); }
  Currency Read(PriceField field) const {
    return FieldTextToCurrency(panel_.FieldText(field), settings_);
  }
  void WriteFixed(PriceField field, Currency value) {
    panel_.SetFieldText(field, FixedText(value, settings_));
  }
  void WriteGeneral(PriceField field, Currency value) {
    panel_.SetFieldText(field, GeneralText(value, settings_));
  }
  // Changes the text only; f.RetailInc keeps its earlier value.
  void WriteRetailIncFromRetail() {
    WriteFixed(PriceField::RetailInc, RetailIncFromRetail(f.Retail, G_));
  }
  // Reads the Retail incl. GST text back from the panel, so that field must be written first, or
  // the caption is worked out from the old text.
  void RefreshGST() { RefreshGSTLabel(panel_, f.Retail, settings_); }
  void Derive() { DeriveMarginAndMarkup(panel_, f, settings_); }

  void AllKnown(int lastEnteredField);
  void Recompute(int lastEnteredField);
  void CostFromRetail();
  void RetailFromCost();
  void RetailFromRetailIncOnly();
  void RetailFromRetailIncWithCost();
  void RetailIncFromRetailWithMargin();
  void RetailIncFromRetailAndCost();

  MarginFigures f;

 private:
  MarginPanel& panel_;
  const Currency G_;
  const TFormatSettings& settings_;
};

// All five texts are read before one is written. PricesAgree can raise, for instance on a margin
// of 100 %, and the panel is then still untouched.
void Run::AllKnown(int lastEnteredField) {
  f.Cost = Read(PriceField::Cost);
  f.Margin = Read(PriceField::Margin);
  f.Markup = Read(PriceField::Markup);
  f.Retail = Read(PriceField::Retail);
  f.RetailInc = Read(PriceField::RetailInc);
  if (!PricesAgree(f, G_)) Recompute(lastEnteredField);
  WriteFixed(PriceField::Cost, f.Cost);
  WriteGeneral(PriceField::Margin, f.Margin);
  WriteGeneral(PriceField::Markup, f.Markup);
  WriteFixed(PriceField::Retail, f.Retail);
  WriteRetailIncFromRetail();
  RefreshGST();
}

// Works the prices out again from the field the user was in.
void Run::Recompute(int lastEnteredField) {
  // Retail incl. GST leads to a Retail with four decimals; markup, margin and cost lead to one in
  // whole cents. kRetailEntered keeps Retail as read, and an unknown field number keeps all five
  // figures.
  switch (lastEnteredField) {
    case kRetailIncEntered:
      f.Retail = RetailFromRetailInc(f.RetailInc, G_);
      Derive();
      return;
    case kRetailEntered:
      break;
    case kMarkupEntered:
      f.Retail = CentsToRetail(RetailFromMarkup(f.Cost, f.Markup));
      break;
    case kMarginEntered:
    case kCostEntered:
      f.Retail = CentsToRetail(RetailFromMargin(f.Cost, f.Margin));
      break;
    default:
      return;
  }
  WriteRetailIncFromRetail();
  RefreshGST();
  Derive();
}

void Run::CostFromRetail() {
  f.Margin = Read(PriceField::Margin);
  f.Markup = Read(PriceField::Markup);
  f.Retail = Read(PriceField::Retail);
  // A zero margin with no markup is a real zero margin: cost equals retail.
  f.Cost = f.Margin == 0 && f.Markup != 0 ? CostFromMarkup(f.Retail, f.Markup)
                                          : CostFromMargin(f.Retail, f.Margin);
  Derive();
  WriteFixed(PriceField::Cost, f.Cost);
  WriteRetailIncFromRetail();
  RefreshGST();
}

void Run::RetailFromCost() {
  f.Cost = Read(PriceField::Cost);
  f.Margin = Read(PriceField::Margin);
  f.Markup = Read(PriceField::Markup);
  // As above: a zero margin with no markup prices the article at its cost.
  f.Retail = CentsToRetail(f.Margin == 0 && f.Markup != 0 ? RetailFromMarkup(f.Cost, f.Markup)
                                                          : RetailFromMargin(f.Cost, f.Margin));
  // The percentages are worked out again from the Retail rounded to cents: cost 10 with margin 40
  // gives Retail 16.67, and the margin becomes 40.012.
  Derive();
  WriteFixed(PriceField::Retail, f.Retail);
  WriteRetailIncFromRetail();
  RefreshGST();
}

void Run::RetailFromRetailIncOnly() {
  f.RetailInc = Read(PriceField::RetailInc);
  f.Retail = RetailFromRetailInc(f.RetailInc, G_);
  WriteFixed(PriceField::Retail, f.Retail);
  RefreshGST();
}

void Run::RetailFromRetailIncWithCost() {
  f.Cost = Read(PriceField::Cost);
  f.RetailInc = Read(PriceField::RetailInc);
  f.Retail = RetailFromRetailInc(f.RetailInc, G_);
  WriteFixed(PriceField::Retail, f.Retail);
  // Refreshed here too, so the GST caption never belongs to other prices.
  RefreshGST();
  Derive();
}

// Derive is not called, so the margin and markup texts stay as typed.
void Run::RetailIncFromRetailWithMargin() {
  f.Retail = Read(PriceField::Retail);
  // Cost and margin are read as well, so profit and the discount warning are true ones.
  f.Cost = Read(PriceField::Cost);
  f.Margin = Read(PriceField::Margin);
  f.RetailInc = RetailIncFromRetail(f.Retail, G_);
  WriteFixed(PriceField::RetailInc, f.RetailInc);
  RefreshGST();
}

void Run::RetailIncFromRetailAndCost() {
  f.Cost = Read(PriceField::Cost);
  f.Retail = Read(PriceField::Retail);
  f.RetailInc = RetailIncFromRetail(f.Retail, G_);
  WriteFixed(PriceField::RetailInc, f.RetailInc);
  RefreshGST();
  Derive();
}

}  // namespace

// Returns cents, which CentsToRetail turns into a stored value. Cost 10 at 40 %: 100000 / (1000000
// - 400000) * 10000 is 1666.67, rounded to 1667. A margin of 100 % makes the divisor zero, and
// Divide raises.
Currency RetailFromMargin(Currency C, Currency M) {
  return Round(Divide(E(C), kHundredPercent - E(M)) * 10000);
}

// Returns cents too. Cost 10 at 50 %: 1500000 * 100000 / 100000000 = 1500.
Currency RetailFromMarkup(Currency C, Currency K) {
  return Round(Divide((kHundredPercent + E(K)) * E(C), kPercentScale));
}

// 1667 cents become 16.67, then 166700. PricesAgree repeats these two operations without the final
// rounding, so both must keep the same steps.
Currency CentsToRetail(Currency t) {
  return Round(Divide(E(t), 100) * 10000);
}

// The cost keeps four decimals instead of whole cents. Retail 16.67 at 40 %: 600000 * 166700 * 100
// / 100000000 = 100020, which is 10.002.
Currency CostFromMargin(Currency R, Currency M) {
  const Currency u = Round(Divide((kHundredPercent - E(M)) * E(R) * 100, kPercentScale));
  return Round(Divide(E(u), 10000) * 10000);
}

Currency CostFromMarkup(Currency R, Currency K) {
  return Round(Divide(E(R), kHundredPercent + E(K)) * 100 * 10000);
}

// G is a factor with four decimals: 11500 stands for 1.15. 19.17 gives 191700 / 11500 * 10000,
// rounded to 166696, which is 16.6696.
Currency RetailFromRetailInc(Currency I, Currency G) {
  return Round(Divide(E(I), E(G)) * 10000);
}

Currency RetailIncFromRetail(Currency R, Currency G) {
  return Round(Divide(E(R) * E(G), 10000));
}

// R must not be zero. Retail 16.67 and cost 10: 66700 / 166700 * 1000000 rounds to 400120, which
// is 40.012 %.
Currency MarginFrom(Currency R, Currency C) {
  return Round(Divide(E(R) - E(C), E(R)) * 100 * 10000);
}

Currency MarkupFrom(Currency R, Currency C) {
  return Round(Divide(E(R) - E(C), E(C)) * 100 * 10000);
}

bool PricesAgree(const MarginFigures& f, Currency G) {
  // The products are compared unrounded: 4999 / 100 * 10000 is not 499900.
  auto agreesWithCents = [&](Currency t) { return E(f.Retail) == Divide(E(t), 100) * 10000; };
  return agreesWithCents(RetailFromMargin(f.Cost, f.Margin)) &&
         agreesWithCents(RetailFromMarkup(f.Cost, f.Markup)) &&
         E(f.Retail) * E(G) == E(f.RetailInc) * 10000;
}

// A zero Retail or Cost would be a zero divisor, so the percentage based on it keeps its previous
// value, which is still written to its field.
void DeriveMarginAndMarkup(MarginPanel& panel, MarginFigures& f, const TFormatSettings& settings) {
  if (f.Retail != 0) f.Margin = MarginFrom(f.Retail, f.Cost);
  if (f.Cost != 0) f.Markup = MarkupFrom(f.Retail, f.Cost);
  panel.SetFieldText(PriceField::Margin, GeneralText(f.Margin, settings));
  panel.SetFieldText(PriceField::Markup, GeneralText(f.Markup, settings));
}

void RefreshGSTLabel(MarginPanel& panel, Currency Retail, const TFormatSettings& settings) {
  // Read without the leading "0": the caption shows what the field says.
  const Currency shown =
      TextToCurrency(CleanNumberText(panel.FieldText(PriceField::RetailInc)), settings);
  panel.SetGSTCaption(u"GST " + MoneyText(CheckedDifference(shown, Retail), settings));
}

void Calculate(MarginPanel& panel, int LastEnteredField, Currency GST, Currency& Profit,
               const TFormatSettings& settings) {
  // Cleared first, so a run that ends in an exception leaves zero and not the profit of an earlier
  // run.
  Profit = 0;
  Run run(panel, GST, settings);
  // Taken before a path runs, because the paths fill fields themselves.
  const bool cost = run.Filled(PriceField::Cost);
  const bool margin = run.Filled(PriceField::Margin);
  const bool markup = run.Filled(PriceField::Markup);
  const bool retail = run.Filled(PriceField::Retail);
  const bool retailInc = run.Filled(PriceField::RetailInc);
  const bool percentage = margin || markup;

  // The first match wins, so later conditions lean on earlier ones. When no condition holds, no
  // field text is changed.
  if (cost && retail && retailInc && percentage) {
    run.AllKnown(LastEnteredField);
  } else if (retail && percentage && !cost) {
    run.CostFromRetail();
  } else if (!retail && percentage && cost) {
    run.RetailFromCost();
  } else if (retailInc && !retail && !margin && !cost) {
    run.RetailFromRetailIncOnly();
  } else if (retailInc && !retail && !margin && cost) {
    run.RetailFromRetailIncWithCost();
  } else if (!retailInc && retail && margin && cost) {
    run.RetailIncFromRetailWithMargin();
  } else if (retail && !margin && cost) {
    // Retail incl. GST may be filled here if markup is empty, or markup if Retail incl. GST is
    // empty; either is replaced.
    run.RetailIncFromRetailAndCost();
  }

  const Currency profit = CheckedDifference(run.f.Retail, run.f.Cost);
  Profit = profit;
  // A loss or zero clears the caption, while Profit still receives the negative value.
  panel.SetProfitCaption(profit > 0 ? u"Profit " + MoneyText(profit, settings) : u"");
  panel.SetDiscountWarningVisible(run.f.Margin < 0);
}

Currency GSTFromRate(Currency GSTrate) {
  // The rate is a stored integer; as a value it is GSTrate / 10000.
  const Extended rate = Divide(E(GSTrate), 10000);
  // A rate of 15 % is stored as 150000: 15 / 100 + 1 = 1.15, returned as 11500, the form Calculate
  // takes as GST.
  return Round((Divide(rate, 100) + 1) * 10000);
}

}  // namespace varnok
