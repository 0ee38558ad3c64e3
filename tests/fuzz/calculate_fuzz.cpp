// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The margin solver on five arbitrary field texts.
// Input: byte 0 picks the settings family (bits 0-1) and the encoding (bit 2:
// UTF-16), byte 1 the currency patterns, the low four bits of byte 2 the
// field entered last (6 and up stand for a value outside 0..5); the rest is
// the five field texts, one a line, missing ones empty.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors.h"
#include "fuzz_support.h"
#include "margin.h"
#include "number_text.h"

namespace varnok::fuzz {
namespace {

constexpr Currency kGST = 11500;  // the 15 % the window always passes

constexpr unsigned Bit(PriceField field) {
  return 1u << static_cast<unsigned>(field);
}
constexpr unsigned kCostBit = Bit(PriceField::Cost);
constexpr unsigned kMarginBit = Bit(PriceField::Margin);
constexpr unsigned kMarkupBit = Bit(PriceField::Markup);
constexpr unsigned kRetailBit = Bit(PriceField::Retail);
constexpr unsigned kRetailIncBit = Bit(PriceField::RetailInc);

bool Written(unsigned fields, PriceField field) {
  return (fields & Bit(field)) != 0;
}

// Records what the solver did and checks each written text on the spot: the
// solver writes only standard forms, which always read back.
class RecordingPanel final : public MarginPanel {
 public:
  RecordingPanel(std::array<std::u16string, kPriceFieldCount> texts,
                 const TFormatSettings& settings)
      : texts_(std::move(texts)), settings_(settings) {}

  std::u16string FieldText(PriceField field) const override { return Text(field); }

  void SetFieldText(PriceField field, const std::u16string& text) override {
    written_ |= Bit(field);
    std::optional<Currency> value;
    try {
      value = TextToCurrency(text, settings_);
    } catch (const EConvertError&) {
    }
    VARNOK_REQUIRE(value.has_value(), text);
    const bool money =
        field == PriceField::Cost || field == PriceField::Retail || field == PriceField::RetailInc;
    if (money) {
      VARNOK_REQUIRE(text == FixedText(*value, settings_), text);
    } else {
      VARNOK_REQUIRE(text == GeneralText(*value, settings_), text);
    }
    texts_[static_cast<std::size_t>(field)] = text;
  }

  void SetGSTCaption(const std::u16string& caption) override {
    VARNOK_REQUIRE(caption.starts_with(u"GST "), caption);
    gstCaptionSet_ = true;
  }
  void SetProfitCaption(const std::u16string& caption) override {
    ++profitCaptionSets_;
    profitCaption_ = caption;
  }
  void SetDiscountWarningVisible(bool visible) override {
    ++warningSets_;
    warning_ = visible;
  }

  const std::u16string& Text(PriceField field) const {
    return texts_[static_cast<std::size_t>(field)];
  }
  bool Filled(PriceField field) const { return !Text(field).empty(); }
  unsigned written() const { return written_; }
  bool gstCaptionSet() const { return gstCaptionSet_; }
  int profitCaptionSets() const { return profitCaptionSets_; }
  const std::u16string& profitCaption() const { return profitCaption_; }
  int warningSets() const { return warningSets_; }
  bool warning() const { return warning_; }

  void ForgetRecord() {
    written_ = 0;
    gstCaptionSet_ = false;
    profitCaptionSets_ = 0;
    warningSets_ = 0;
  }

 private:
  std::array<std::u16string, kPriceFieldCount> texts_;
  const TFormatSettings& settings_;
  unsigned written_ = 0;
  bool gstCaptionSet_ = false;
  int profitCaptionSets_ = 0;
  std::u16string profitCaption_;
  int warningSets_ = 0;
  bool warning_ = false;
};

// The case table, restated from filled and empty: 'A'..'G', or 0 for none.
char SolverCase(const RecordingPanel& panel) {
  const bool cost = panel.Filled(PriceField::Cost);
  const bool margin = panel.Filled(PriceField::Margin);
  const bool markup = panel.Filled(PriceField::Markup);
  const bool retail = panel.Filled(PriceField::Retail);
  const bool retailInc = panel.Filled(PriceField::RetailInc);
  if (cost && retail && retailInc && (margin || markup)) return 'A';
  if (retail && (margin || markup) && !cost) return 'B';
  if (!retail && (margin || markup) && cost) return 'C';
  if (retailInc && !retail && !margin && !cost) return 'D';
  if (retailInc && !retail && !margin && cost) return 'E';
  if (!retailInc && retail && margin && cost) return 'F';
  if (retail && !margin && cost) return 'G';
  return 0;
}

// The fields each case writes when it runs to the end.
unsigned FieldsWrittenBy(char solverCase) {
  constexpr unsigned kDerived = kMarginBit | kMarkupBit;
  switch (solverCase) {
    case 'A':
      return kCostBit | kDerived | kRetailBit | kRetailIncBit;
    case 'B':
      return kCostBit | kDerived | kRetailIncBit;
    case 'C':
      return kRetailBit | kDerived | kRetailIncBit;
    case 'D':
      return kRetailBit;
    case 'E':
      return kRetailBit | kDerived;
    case 'F':
      return kRetailIncBit;
    case 'G':
      return kRetailIncBit | kDerived;
    default:
      return 0;
  }
}

void CheckRun(RecordingPanel& panel, int lastEnteredField, const TFormatSettings& settings) {
  const char solverCase = SolverCase(panel);
  const unsigned expectedWrites = FieldsWrittenBy(solverCase);
  panel.ForgetRecord();
  Currency profit = 12345;  // a run must zero it before anything can fail
  bool completed = false;
  try {
    Calculate(panel, lastEnteredField, kGST, profit, settings);
    completed = true;
  } catch (const EOverflow& error) {
    Fail("the solver never overflows a double", error.Message());
  } catch (const ECalcError&) {
  }
  const std::u16string margin = panel.Text(PriceField::Margin);
  VARNOK_REQUIRE((panel.written() & ~expectedWrites) == 0, margin);
  if (!completed) {
    // The closing steps did not run.
    VARNOK_REQUIRE(profit == 0, margin);
    VARNOK_REQUIRE(panel.profitCaptionSets() == 0 && panel.warningSets() == 0, margin);
    return;
  }
  VARNOK_REQUIRE(panel.written() == expectedWrites, margin);
  // Whether case E refreshes the GST label is the solver's choice.
  if (solverCase != 'E') VARNOK_REQUIRE(panel.gstCaptionSet() == (solverCase != 0), margin);
  VARNOK_REQUIRE(panel.profitCaptionSets() == 1 && panel.warningSets() == 1, margin);
  const std::u16string expectedCaption =
      profit > 0 ? u"Profit " + MoneyText(profit, settings) : std::u16string();
  VARNOK_REQUIRE(panel.profitCaption() == expectedCaption, panel.profitCaption());
  // Where the margin field was written it shows the working margin, whose sign
  // decides the warning; without a margin written the working margin is zero,
  // except in case F, which may read the field.
  if (Written(panel.written(), PriceField::Margin)) {
    VARNOK_REQUIRE(panel.warning() == margin.starts_with(u'-'), margin);
  } else if (solverCase != 'F') {
    VARNOK_REQUIRE(!panel.warning(), margin);
  }
}

}  // namespace
}  // namespace varnok::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnok::fuzz::EnableFloatingPointTraps();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace varnok;
  using namespace varnok::fuzz;
  if (size < 3) return 0;
  const TFormatSettings settings = SettingsFromBytes(data[0], data[1]);
  const int lastEnteredField = (data[2] & 0x0F) % 7;
  const std::u16string text = TextFromBytes(data + 3, size - 3, (data[0] & 4) != 0);
  const std::vector<std::u16string> lines = SplitLines(text, kPriceFieldCount);
  std::array<std::u16string, kPriceFieldCount> texts;
  std::move(lines.begin(), lines.end(), texts.begin());

  RecordingPanel panel(std::move(texts), settings);
  CheckRun(panel, lastEnteredField, settings);
  // Leaving a field again without a change runs the solver on its own output,
  // which is how most runs of case A come about.
  CheckRun(panel, lastEnteredField, settings);
  return 0;
}
