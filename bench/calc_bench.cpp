// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Speed of the calculation core: number texts, one margin solver run, and
// the minutes chain.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <string>

#include "margin.h"
#include "minutes.h"
#include "number_text.h"

namespace varnok {
namespace {

const TFormatSettings kSettings;

// A number text of the given length that reads as 1234567.89: the longer
// texts are padded with leading zeros, which are read digit by digit like any
// other, so the cost per character shows.
std::u16string NumberText(std::size_t length) {
  const std::u16string number = u"1234567.89";
  return std::u16string(length - number.size(), u'0') + number;
}

void BM_TextToCurrency(benchmark::State& state) {
  const std::u16string text = NumberText(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(TextToCurrency(text, kSettings));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextToCurrency)->Arg(10)->Arg(100)->Arg(1000);

void BM_MoneyText(benchmark::State& state) {
  Currency value = 1234567'8912;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(MoneyText(value, kSettings));
  }
}
BENCHMARK(BM_MoneyText);

// The window's panel reduced to its texts.
class ArrayPanel final : public MarginPanel {
 public:
  std::u16string FieldText(PriceField field) const override {
    return fields[static_cast<std::size_t>(field)];
  }
  void SetFieldText(PriceField field, const std::u16string& text) override {
    fields[static_cast<std::size_t>(field)] = text;
  }
  void SetGSTCaption(const std::u16string& caption) override { gstCaption = caption; }
  void SetProfitCaption(const std::u16string& caption) override { profitCaption = caption; }
  void SetDiscountWarningVisible(bool visible) override { warning = visible; }

  std::array<std::u16string, kPriceFieldCount> fields;
  std::u16string gstCaption;
  std::u16string profitCaption;
  bool warning = false;
};

// Each iteration starts from the same texts, since a run rewrites them; the
// reset is a few short string assignments and is counted in.
void RunCalculate(benchmark::State& state,
                  const std::array<std::u16string, kPriceFieldCount>& texts, int lastEnteredField) {
  ArrayPanel panel;
  Currency profit = 0;
  for (auto _ : state) {
    panel.fields = texts;
    Calculate(panel, lastEnteredField, 11500, profit, kSettings);
    benchmark::DoNotOptimize(profit);
  }
}

void BM_CalculateRetailFromCost(benchmark::State& state) {
  RunCalculate(state, {u"10", u"40", u"", u"", u""}, kMarginEntered);
}
BENCHMARK(BM_CalculateRetailFromCost);

// All five known and disagreeing (16.67 * 1.15 is 19.1705), so the run
// recomputes from Retail incl. GST: the longest path through the solver.
void BM_CalculateAllKnown(benchmark::State& state) {
  RunCalculate(state, {u"10", u"40.012", u"66.7", u"16.67", u"19.17"}, kRetailIncEntered);
}
BENCHMARK(BM_CalculateAllKnown);

void BM_MinutesToHoursFraction(benchmark::State& state) {
  const std::u16string typed = u"1:30";
  for (auto _ : state) {
    benchmark::DoNotOptimize(HoursFractionText(NormalizeMinutesText(typed), kSettings));
  }
}
BENCHMARK(BM_MinutesToHoursFraction);

void BM_ItemsTotalMinutes(benchmark::State& state) {
  const std::u16string quantity = u"2.5";
  const std::u16string minutes = u"3";
  for (auto _ : state) {
    benchmark::DoNotOptimize(ItemsTotalMinutesText(quantity, minutes, kSettings));
  }
}
BENCHMARK(BM_ItemsTotalMinutes);

}  // namespace
}  // namespace varnok

BENCHMARK_MAIN();
