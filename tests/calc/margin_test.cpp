// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "margin.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "errors.h"
#include "utf.h"

namespace varnok {
namespace {

// Checks the price calculation by running it against a fake window instead of a real one. A row's
// five texts go into a FakePanel, RunCalculate runs the calculation on it and turns an exception
// into text, and the test then compares the panel's texts, captions or call log with what the row
// expects. Money, percentages and the GST multiplier are integers counting ten-thousandths, so
// 200000 is 20.00 and 500000 is 50 percent. Profit goes in with a stale value, so a run that
// forgets to set it shows. The later tests call the formulas, the agreement check and the label
// refresh directly, without a full run.
constexpr Currency kGST = 11500;  // 1.15, the window's multiplier for 15 %

// Texts of Cost, Margin, Markup, Retail and Retail incl. GST, in that order.
using Texts = std::array<std::string, kPriceFieldCount>;

// The names end up in the panel's log, so they must match the expected log strings and the names
// in writes_of letter for letter. Changing one here breaks those comparisons although the
// calculation is unchanged.
const char* FieldName(PriceField field) {
  switch (field) {
    case PriceField::Cost:
      return "Cost";
    case PriceField::Margin:
      return "Margin";
    case PriceField::Markup:
      return "Markup";
    case PriceField::Retail:
      return "Retail";
    case PriceField::RetailInc:
      return "RetailInc";
  }
  // Reached only with a value that is none of the enumerators; the question mark then shows up in
  // the log as a name that no expectation contains.
  return "?";
}

// Stands in for the window: holds the five texts and logs every call in
// order, also a write that leaves the text as it was. The captions and the
// warning start as an earlier run might have left them, so that a run which
// does not touch them shows.
class FakePanel : public MarginPanel {
 public:
  // Fills the storage directly, not through SetFieldText, so the log starts empty and holds only
  // what the code under test writes. The loop index and the enumerator cast to int address the
  // same slot, so the order of Texts must follow the numeric order of PriceField.
  explicit FakePanel(const Texts& texts) {
    for (int i = 0; i < kPriceFieldCount; ++i) texts_[i] = Utf8ToUtf16(texts[i]);
  }

  // Reads leave no trace in the log. The order in which fields are read can therefore be seen only
  // from which bad text is reported first, as the error rows do with two bad fields at once.
  std::u16string FieldText(PriceField field) const override {
    return texts_[static_cast<int>(field)];
  }
  // The new text is stored at once, so a later FieldText in the same run returns it. The GST label
  // depends on this: it reads the price incl. GST back from the field after that price was
  // written.
  void SetFieldText(PriceField field, const std::u16string& text) override {
    texts_[static_cast<int>(field)] = text;
    log.push_back(std::string(FieldName(field)) + "=" + Utf16ToUtf8(text));
  }
  void SetGSTCaption(const std::u16string& caption) override {
    gst_caption = Utf16ToUtf8(caption);
    log.push_back("GSTLbl=" + gst_caption);
  }
  void SetProfitCaption(const std::u16string& caption) override {
    profit_caption = Utf16ToUtf8(caption);
    log.push_back("ProfitLbl=" + profit_caption);
  }
  void SetDiscountWarningVisible(bool visible) override {
    warning_visible = visible;
    log.push_back(visible ? "Warning=shown" : "Warning=hidden");
  }

  // Converts back to UTF-8 so that the result compares directly with the plain string literals in
  // the rows, and a mismatch prints readably.
  Texts CurrentTexts() const {
    Texts texts;
    for (int i = 0; i < kPriceFieldCount; ++i) texts[i] = Utf16ToUtf8(texts_[i]);
    return texts;
  }

  // What was written, in order, without the texts: "Retail GSTLbl ProfitLbl Warning".
  std::string WrittenNames() const {
    std::string names;
    for (const std::string& entry : log) {
      if (!names.empty()) names += ' ';
      // Cuts at the first equals sign, which is always the one put in by the setter because the
      // names contain none. "Retail=20.00" becomes "Retail", and an equals sign inside a text
      // would do no harm.
      names += entry.substr(0, entry.find('='));
    }
    return names;
  }

  std::vector<std::string> log;
  std::string gst_caption = "GST $1.23";
  std::string profit_caption = "Profit $4.56";
  bool warning_visible = true;

 private:
  std::array<std::u16string, kPriceFieldCount> texts_;
};

// Must equal the initial gst_caption of FakePanel. Rows that expect this value assert that the run
// never touched the GST caption.
const std::string kEarlierGST = "GST $1.23";
// Stands for 4.56, matching the panel's initial profit caption. It differs from every profit the
// tests expect, zero included, so a profit left unset cannot pass where the value is compared.
constexpr Currency kStaleProfit = 45600;

// The error a call raised as "Kind: message", or "" when it raised none.
template <typename Call>
std::string ErrorOf(Call call) {
  // Handlers are tried from top to bottom, so the general ECalcError has to stay last, or it could
  // take the more specific errors and lose their kind. An exception of another type is not caught
  // here and fails the test by itself.
  try {
    call();
  } catch (const EConvertError& e) {
    return "EConvertError: " + Utf16ToUtf8(e.Message());
  } catch (const EZeroDivide& e) {
    return "EZeroDivide: " + Utf16ToUtf8(e.Message());
  } catch (const EInvalidOp& e) {
    return "EInvalidOp: " + Utf16ToUtf8(e.Message());
  } catch (const ECalcError& e) {
    return "other ECalcError: " + Utf16ToUtf8(e.Message());
  }
  return "";
}

const std::string kZeroDivide = "EZeroDivide: Floating point division by zero";
const std::string kInvalidOp = "EInvalidOp: Invalid floating point operation";

// The text goes in exactly as the parser saw it. Field readings put a 0 in front, so typing 1a2 is
// reported as 01a2, while the read-back for the GST label reports 1a2 unchanged.
std::string NotFloat(const std::string& text) {
  return "EConvertError: '" + text + "' is not a valid floating point value";
}

// The multiplier is fixed at 1.15 for every run through this helper. Profit is passed by reference
// so the caller can check it after a failure too, when the value left behind matters as much as
// the message.
std::string RunCalculate(FakePanel& panel, int last_entered, Currency& profit,
                         const TFormatSettings& settings = {}) {
  return ErrorOf([&] { Calculate(panel, last_entered, kGST, profit, settings); });
}

// One run from the texts the user left, checked by what the panel shows after it.
struct SolveRow {
  const char* why;
  Texts in;
  int last_entered;
  Texts out;
  std::string gst_caption;
  std::string profit_caption;
  bool warning;
};

// Each row gets its own panel and a stale profit, so no row can lean on the one before. A run that
// raises ends this helper through the ASSERT, and the remaining rows are then not tried. The
// numeric profit is not compared here, only its caption.
void ExpectSolves(const std::vector<SolveRow>& rows, const TFormatSettings& settings = {}) {
  for (const SolveRow& row : rows) {
    SCOPED_TRACE(row.why);
    FakePanel panel(row.in);
    Currency profit = kStaleProfit;
    ASSERT_EQ(RunCalculate(panel, row.last_entered, profit, settings), "");
    EXPECT_EQ(panel.CurrentTexts(), row.out);
    EXPECT_EQ(panel.gst_caption, row.gst_caption);
    EXPECT_EQ(panel.profit_caption, row.profit_caption);
    EXPECT_EQ(panel.warning_visible, row.warning);
  }
}

// The case is told by which fields a run writes and in which order. The
// filled values agree with each other (margin 50 and markup 100 on cost 10
// give retail 20, 23 with GST), so no case can fail on them.
TEST(CalculateTest, EveryFilledEmptyCombinationPicksItsCase) {
  const Texts filled = {"10", "50", "100", "20", "23"};
  auto writes_of = [](char which) -> std::string {
    // These two steps end every run that raises no error, even when no case applies, so they close
    // each expected sequence and are the whole of it for '-'.
    const std::string closing = "ProfitLbl Warning";
    switch (which) {
      case 'A':
        return "Cost Margin Markup Retail RetailInc GSTLbl " + closing;
      case 'B':
        return "Margin Markup Cost RetailInc GSTLbl " + closing;
      case 'C':
        return "Margin Markup Retail RetailInc GSTLbl " + closing;
      case 'D':
        return "Retail GSTLbl " + closing;
      case 'E':
        return "Retail GSTLbl Margin Markup " + closing;
      case 'F':
        return "RetailInc GSTLbl " + closing;
      case 'G':
        return "RetailInc GSTLbl Margin Markup " + closing;
      default:
        return closing;
    }
  };
  // 'x' filled, '.' empty, in the order Cost, Margin, Markup, Retail, Retail incl. GST.
  const struct {
    const char* filled;
    char which;  // '-' when no case applies
  } rows[] = {
      {".....", '-'},
      {"....x", 'D'},
      {"...x.", '-'},
      // Both retail prices, but nothing to relate them to.
      {"...xx", '-'},
      {"..x..", '-'},
      // A markup does not stop D; only a margin does.
      {"..x.x", 'D'},
      {"..xx.", 'B'},
      {"..xxx", 'B'},
      {".x...", '-'},
      // A margin with the price incl. GST fits no case.
      {".x..x", '-'},
      {".x.x.", 'B'},
      {".x.xx", 'B'},
      {".xx..", '-'},
      {".xx.x", '-'},
      {".xxx.", 'B'},
      {".xxxx", 'B'},
      {"x....", '-'},
      {"x...x", 'E'},
      {"x..x.", 'G'},
      {"x..xx", 'G'},
      {"x.x..", 'C'},
      {"x.x.x", 'C'},
      // Markup and retail without a margin: G, not F.
      {"x.xx.", 'G'},
      {"x.xxx", 'A'},
      {"xx...", 'C'},
      {"xx..x", 'C'},
      {"xx.x.", 'F'},
      {"xx.xx", 'A'},
      {"xxx..", 'C'},
      {"xxx.x", 'C'},
      {"xxxx.", 'F'},
      {"xxxxx", 'A'},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.filled);
    Texts in;
    // The 32 rows count through all combinations of five fields, with the last field changing
    // fastest. A filled place takes the agreeing value from the same position in filled, and an
    // empty place stays blank.
    for (int i = 0; i < kPriceFieldCount; ++i) in[i] = row.filled[i] == 'x' ? filled[i] : "";
    FakePanel panel(in);
    Currency profit = kStaleProfit;
    // No field is named as left last on purpose: a disagreement then recomputes nothing, so case A
    // writes its five fields just once. With a real field, rows where the margin or markup is
    // blank could log a recomputation first and no longer match the sequence for A.
    ASSERT_EQ(RunCalculate(panel, kNoFieldEntered, profit), "");
    EXPECT_EQ(panel.WrittenNames(), writes_of(row.which));
  }
}

// The third row, traced: 1000 cents / 0.6 = 1666.67, rounded to 1667, so retail is 16.67. Times
// 1.15 that is 19.1705, shown as 19.17, and 19.17 - 16.67 gives GST 2.50. The margin is then
// derived from the rounded retail, 6.67 / 16.67 = 40.012 percent, and the markup is 6.67 / 10 =
// 66.7 percent. Cost stays "10" because C does not write it, whereas A rewrites it as "10.00".
TEST(CalculateTest, WorkedExamples) {
  // In the fourth row retail is 19.17 / 1.15 = 16.6696, kept to four decimals although its text
  // shows 16.67. Margin and markup come from the kept value: 6.6696 / 16.6696 = 40.0106 percent
  // and 6.6696 / 10 = 66.696 percent. The caption rules also show here: only a positive profit
  // gets a caption, while the warning follows the sign of the margin, so cost -5 with margin 50
  // has neither.
  ExpectSolves({
      {"G: both prices known",
       {"10", "", "", "20", ""},
       kCostEntered,
       {"10", "50", "100", "20", "23.00"},
       "GST $3.00",
       "Profit $10.00",
       false},
      {"A: the result above agrees, so only the standard forms are rewritten",
       {"10", "50", "100", "20", "23.00"},
       kMarkupEntered,
       {"10.00", "50", "100", "20.00", "23.00"},
       "GST $3.00",
       "Profit $10.00",
       false},
      {"C: 1666.67 cents round to 1667 and the margin is derived back from them",
       {"10", "40", "", "", ""},
       kMarginEntered,
       {"10", "40.012", "66.7", "16.67", "19.17"},
       "GST $2.50",
       "Profit $6.67",
       false},
      {"A after C, incl. GST left: 16.67 x 1.15 = 19.1705 fails test 3; retail from 19.17",
       {"10", "40.012", "66.7", "16.67", "19.17"},
       kRetailIncEntered,
       {"10.00", "40.0106", "66.696", "16.67", "19.17"},
       "GST $2.50",
       "Profit $6.67",
       false},
      {"A after C, margin left: retail from the margin again",
       {"10", "40.012", "66.7", "16.67", "19.17"},
       kMarginEntered,
       {"10.00", "40.012", "66.7", "16.67", "19.17"},
       "GST $2.50",
       "Profit $6.67",
       false},
      {"C from a markup",
       {"10", "", "50", "", ""},
       kMarkupEntered,
       {"10", "33.3333", "50", "15.00", "17.25"},
       "GST $2.25",
       "Profit $5.00",
       false},
      {"D: no cost is known, so all of retail shows as profit",
       {"", "", "", "", "23"},
       kRetailIncEntered,
       {"", "", "", "20.00", "23"},
       "GST $3.00",
       "Profit $20.00",
       false},
      {"B from a margin",
       {"", "30", "", "20", ""},
       kRetailEntered,
       {"14.00", "30", "42.8571", "20", "23.00"},
       "GST $3.00",
       "Profit $6.00",
       false},
      {"G at a loss: negative margin shows the warning, no profit caption",
       {"20", "", "", "10", ""},
       kRetailEntered,
       {"20", "-100", "-50", "10", "11.50"},
       "GST $1.50",
       "",
       true},
      {"C: cost typed with an exponent; only the money caption groups thousands",
       {"1e3", "50", "", "", ""},
       kMarginEntered,
       {"1e3", "50", "100", "2000.00", "2300.00"},
       "GST $300.00",
       "Profit $1,000.00",
       false},
      {"G: GST amount is read back from 0.04, so 0.005 rounds half to even to 0.00",
       {"0.01", "", "", "0.035", ""},
       kRetailEntered,
       {"0.01", "71.4286", "250", "0.035", "0.04"},
       "GST $0.00",
       "Profit $0.02",
       false},
      {"C: cost -5 is read as -5 (0-5 is cleaned to -05)",
       {"-5", "50", "", "", ""},
       kMarginEntered,
       {"-5", "50", "100", "-10.00", "-11.50"},
       "GST -$1.50",
       "",
       false},
      {"B with retail 0: nothing to divide by, so the margin keeps its reading",
       {"", "30", "", "0", ""},
       kRetailEntered,
       {"0.00", "30", "0", "0", "0.00"},
       "GST $0.00",
       "",
       false},
      {"no case: fields and GST caption stay, profit caption empties, warning hides",
       {"", "", "", "20", "23"},
       kRetailEntered,
       {"", "", "", "20", "23"},
       kEarlierGST,
       "",
       false},
  });
}

// Traced: 10000 / 0.6 = 16666.67, and times 1.15 it is shown as 19166,67. Reading that text back
// needs the same decimal comma, after which 19166.67 - 16666.67 gives 2500. Fields are written
// without a thousands separator; only the captions group digits.
TEST(CalculateTest, FollowsTheNumberSettings) {
  TFormatSettings settings;
  settings.DecimalSeparator = u',';
  settings.ThousandSeparator = u'.';
  settings.CurrencyString = u"kr";
  settings.CurrencyFormat = 3;
  settings.NegCurrFormat = 8;
  ExpectSolves({{"C, with the read-back of 19166,67 under the same settings",
                 {"10000", "40", "", "", ""},
                 kMarginEntered,
                 {"10000", "40", "66,6667", "16666,67", "19166,67"},
                 "GST 2.500,00 kr",
                 "Profit 6.666,67 kr",
                 false}},
               settings);
}

// With neither a margin nor a markup other than zero, B and C take a zero
// margin: cost and retail are then equal. A non-zero value keeps the order
// margin first, then markup.
TEST(CalculateTest, ZeroMarginAndMarkupMeanNoMargin) {
  ExpectSolves({
      {"B, margin 0",
       {"", "0", "", "20", ""},
       kMarginEntered,
       {"20.00", "0", "0", "20", "23.00"},
       "GST $3.00",
       "",
       false},
      {"B, markup 0",
       {"", "", "0", "20", ""},
       kMarkupEntered,
       {"20.00", "0", "0", "20", "23.00"},
       "GST $3.00",
       "",
       false},
      {"C, margin 0",
       {"10", "0", "", "", ""},
       kMarginEntered,
       {"10", "0", "0", "10.00", "11.50"},
       "GST $1.50",
       "",
       false},
      {"C, markup 0",
       {"10", "", "0", "", ""},
       kMarkupEntered,
       {"10", "0", "0", "10.00", "11.50"},
       "GST $1.50",
       "",
       false},
      {"B, margin 0 falls through to the markup",
       {"", "0", "100", "20", ""},
       kMarginEntered,
       {"10.00", "50", "100", "20", "23.00"},
       "GST $3.00",
       "Profit $10.00",
       false},
      {"C, margin 0 falls through to the markup",
       {"10", "0", "50", "", ""},
       kMarginEntered,
       {"10", "33.3333", "50", "15.00", "17.25"},
       "GST $2.25",
       "Profit $5.00",
       false},
      {"B, a margin wins over a markup",
       {"", "50", "300", "20", ""},
       kMarkupEntered,
       {"10.00", "50", "100", "20", "23.00"},
       "GST $3.00",
       "Profit $10.00",
       false},
      {"C, a margin wins over a markup",
       {"10", "50", "50", "", ""},
       kMarkupEntered,
       {"10", "50", "100", "20.00", "23.00"},
       "GST $3.00",
       "Profit $10.00",
       false},
  });
}

// F reads Cost and Margin as well, so the closing steps show the true profit
// and warn by the margin the user typed (F does not derive one).
TEST(CalculateTest, CaseFShowsProfitAndWarningFromCostAndMargin) {
  ExpectSolves({
      {"profit is retail less cost, not all of retail",
       {"10", "50", "", "20", ""},
       kRetailEntered,
       {"10", "50", "", "20", "23.00"},
       "GST $3.00",
       "Profit $10.00",
       false},
      {"a loss gives no profit caption; the typed margin 50 keeps the warning hidden",
       {"30", "50", "", "20", ""},
       kRetailEntered,
       {"30", "50", "", "20", "23.00"},
       "GST $3.00",
       "",
       false},
      {"a negative typed margin shows the warning",
       {"10", "-50", "7", "20", ""},
       kRetailEntered,
       {"10", "-50", "7", "20", "23.00"},
       "GST $3.00",
       "Profit $10.00",
       true},
  });
}

TEST(CalculateTest, CaseERefreshesTheGSTCaption) {
  FakePanel panel({"10", "", "", "", "23"});
  Currency profit = kStaleProfit;
  ASSERT_EQ(RunCalculate(panel, kRetailIncEntered, profit), "");
  const std::vector<std::string> expected = {
      "Retail=20.00", "GSTLbl=GST $3.00",        "Margin=50",
      "Markup=100",   "ProfitLbl=Profit $10.00", "Warning=hidden",
  };
  // Comparing the whole log fixes the order as well as the texts: retail 23 / 1.15 = 20 is written
  // first, then the GST caption from 23 - 20, and only then margin and markup. RetailInc does not
  // appear, because E keeps the price the user typed.
  EXPECT_EQ(panel.log, expected);
  EXPECT_EQ(panel.CurrentTexts(), (Texts{"10", "50", "100", "20.00", "23"}));
  EXPECT_EQ(profit, 100000);
}

// With all prices known but in disagreement, the field left last decides
// which price is kept; the recomputed texts are then written again in order.
TEST(CalculateTest, DisagreeingPricesAreRecomputedFromTheFieldLeftLast) {
  // Nothing here fits together: cost 10 with margin 40 gives 16.67, markup 50 gives 15.00, and
  // 34.50 incl. GST gives 30.00. Each choice of last field therefore leads to a result of its own,
  // except cost, which shares that of margin. When the price incl. GST is the one kept, the
  // recomputation does not write it first, so that log is shorter.
  const Texts in = {"10", "40", "50", "20", "34.50"};
  const struct {
    int last_entered;
    Currency profit;
    std::vector<std::string> log;
  } rows[] = {
      {kRetailIncEntered,  // retail 30 from 34.50
       200000,
       {"Margin=66.6667", "Markup=200", "Cost=10.00", "Margin=66.6667", "Markup=200",
        "Retail=30.00", "RetailInc=34.50", "GSTLbl=GST $4.50", "ProfitLbl=Profit $20.00",
        "Warning=hidden"}},
      {kRetailEntered,  // retail stays 20
       100000,
       {"RetailInc=23.00", "GSTLbl=GST $3.00", "Margin=50", "Markup=100", "Cost=10.00", "Margin=50",
        "Markup=100", "Retail=20.00", "RetailInc=23.00", "GSTLbl=GST $3.00",
        "ProfitLbl=Profit $10.00", "Warning=hidden"}},
      {kMarkupEntered,  // retail 15 from markup 50
       50000,
       {"RetailInc=17.25", "GSTLbl=GST $2.25", "Margin=33.3333", "Markup=50", "Cost=10.00",
        "Margin=33.3333", "Markup=50", "Retail=15.00", "RetailInc=17.25", "GSTLbl=GST $2.25",
        "ProfitLbl=Profit $5.00", "Warning=hidden"}},
      {kMarginEntered,  // retail 16.67 from margin 40
       66700,
       {"RetailInc=19.17", "GSTLbl=GST $2.50", "Margin=40.012", "Markup=66.7", "Cost=10.00",
        "Margin=40.012", "Markup=66.7", "Retail=16.67", "RetailInc=19.17", "GSTLbl=GST $2.50",
        "ProfitLbl=Profit $6.67", "Warning=hidden"}},
      {kCostEntered,  // the cost keeps the margin, as for the margin field
       66700,
       {"RetailInc=19.17", "GSTLbl=GST $2.50", "Margin=40.012", "Markup=66.7", "Cost=10.00",
        "Margin=40.012", "Markup=66.7", "Retail=16.67", "RetailInc=19.17", "GSTLbl=GST $2.50",
        "ProfitLbl=Profit $6.67", "Warning=hidden"}},
      {kNoFieldEntered,  // nothing recomputed; incl. GST still rewritten from retail
       100000,
       {"Cost=10.00", "Margin=40", "Markup=50", "Retail=20.00", "RetailInc=23.00",
        "GSTLbl=GST $3.00", "ProfitLbl=Profit $10.00", "Warning=hidden"}},
      {6,  // not a field: as for none
       100000,
       {"Cost=10.00", "Margin=40", "Markup=50", "Retail=20.00", "RetailInc=23.00",
        "GSTLbl=GST $3.00", "ProfitLbl=Profit $10.00", "Warning=hidden"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.last_entered);
    FakePanel panel(in);
    Currency profit = kStaleProfit;
    ASSERT_EQ(RunCalculate(panel, row.last_entered, profit), "");
    // The log is compared rather than the final texts, since margin and markup are written twice
    // with equal values and the final texts would not show a dropped or reordered pass.
    EXPECT_EQ(panel.log, row.log);
    EXPECT_EQ(profit, row.profit);
  }
}

// An error ends the run where it stands: what was written stays, the closing
// steps do not run and Profit keeps the zero the run started with.
TEST(CalculateTest, ErrorsKeepWhatWasWrittenBefore) {
  // A zero divisor raises one of two errors depending on the dividend: margin 100 makes cost / (1
  // - 1), which is invalid for cost 0 and a zero divide for cost 5. The stored range ends near
  // 922,337,203,685,477.58. In the row with retail 0.0001 and cost 1e9 the margin would be about
  // -1e15 percent, and in the last row the profit would be 5e14 + 5e14 = 1e15, so both are
  // refused.
  const struct {
    const char* why;
    Texts in;
    int last_entered;
    std::string error;
    std::vector<std::string> log;
  } rows[] = {
      {"A, margin 100 on cost 0: 0 / 0 in test 1",
       {"0", "100", "50", "20", "23"},
       kCostEntered,
       kInvalidOp,
       {}},
      {"A, margin 100 on cost 5", {"5", "100", "50", "20", "23"}, kCostEntered, kZeroDivide, {}},
      {"B, markup -100", {"", "", "-100", "20", ""}, kMarkupEntered, kZeroDivide, {}},
      {"B, markup -100 on retail 0", {"", "", "-100", "0", ""}, kMarkupEntered, kInvalidOp, {}},
      {"C, margin 100", {"10", "100", "", "", ""}, kMarginEntered, kZeroDivide, {}},
      {"C, margin 100 on cost 0", {"0", "100", "", "", ""}, kMarginEntered, kInvalidOp, {}},
      {"C, the message shows the text after the 0 went in front",
       {"+5", "50", "", "", ""},
       kCostEntered,
       NotFloat("0+5"),
       {}},
      {"A reads all five before writing: the last one is refused",
       {"10", "50", "100", "20", "1a2"},
       kRetailIncEntered,
       NotFloat("01a2"),
       {}},
      {"A reads in field order: cost is refused first",
       {"+5", "1a2", "100", "20", "23"},
       kCostEntered,
       NotFloat("0+5"),
       {}},
      {"F reads retail first", {"+5", "50", "", "1a2", ""}, kRetailEntered, NotFloat("01a2"), {}},
      {"F reads cost before its first write",
       {"+5", "50", "", "20", ""},
       kRetailEntered,
       NotFloat("0+5"),
       {}},
      {"F reads margin before its first write",
       {"10", "1a2", "", "20", ""},
       kRetailEntered,
       NotFloat("01a2"),
       {}},
      {"D: the field reads '0-' as 0, the read-back refuses a lone '-'",
       {"", "", "", "", "-"},
       kRetailIncEntered,
       NotFloat("-"),
       {"Retail=0.00"}},
      {"E refreshes the label before deriving",
       {"10", "", "", "", "-"},
       kRetailIncEntered,
       NotFloat("-"),
       {"Retail=0.00"}},
      {"G: the margin of retail 0.0001 on cost 1e9 is out of range",
       {"1000000000", "", "", "0.0001", ""},
       kRetailEntered,
       kInvalidOp,
       {"RetailInc=0.00", "GSTLbl=GST $0.00"}},
      {"G: the profit of 1e15 does not fit a stored value",
       {"-500000000000000", "", "", "500000000000000", ""},
       kRetailEntered,
       kInvalidOp,
       {"RetailInc=575000000000000.00", "GSTLbl=GST $75,000,000,000,000.00", "Margin=200",
        "Markup=-200"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    FakePanel panel(row.in);
    Currency profit = kStaleProfit;
    EXPECT_EQ(RunCalculate(panel, row.last_entered, profit), row.error);
    EXPECT_EQ(panel.log, row.log);
    // Zero, not the stale 4.56, proves that profit is reset before anything that can raise.
    EXPECT_EQ(profit, 0);
  }
}

// Test 1 of the agreement comes first, so it raises even where the price incl.
// GST (99 against retail 20) would already have failed test 3.
TEST(CalculateTest, MarginOf100FailsWhicheverFieldWasLeft) {
  // Counts from no field to the price incl. GST, so the constants for the last field must stay
  // consecutive integers in that order.
  for (int last_entered = kNoFieldEntered; last_entered <= kRetailIncEntered; ++last_entered) {
    SCOPED_TRACE(last_entered);
    FakePanel zero_cost({"0", "100", "50", "20", "99"});
    FakePanel some_cost({"5", "100", "50", "20", "99"});
    Currency profit = kStaleProfit;
    EXPECT_EQ(RunCalculate(zero_cost, last_entered, profit), kInvalidOp);
    EXPECT_EQ(RunCalculate(some_cost, last_entered, profit), kZeroDivide);
    // An empty log means the failure came before the first write, so the user's texts are all
    // still in place.
    EXPECT_TRUE(zero_cost.log.empty());
    EXPECT_TRUE(some_cost.log.empty());
  }
}

// The comparison with GST keeps four decimals: 16.67 x 1.15 = 19.1705 agrees as 191705, and
// 23.0001 against 23.0000 does not. A price that passed through a field with two decimals, such as
// 19.17, can thus disagree with the retail it was computed from.
TEST(PricesAgreeTest, ComparesInOrderWithoutRounding) {
  const struct {
    const char* why;
    MarginFigures figures;  // Cost, Margin, Markup, Retail, RetailInc
    bool agree;
  } rows[] = {
      {"cost 25, margin 50, markup 100: 5000 cents land exactly",
       {250000, 500000, 1000000, 500000, 575000},
       true},
      {"4999 cents: (4999 / 100) x 10000 misses 499900 by 2^-45",
       {249950, 500000, 1000000, 499900, 574885},
       false},
      {"a markup of 50 gives 15.00, not 20.00", {100000, 500000, 500000, 200000, 230000}, false},
      {"incl. GST one ten-thousandth off", {100000, 500000, 1000000, 200000, 230001}, false},
      {"incl. GST with four decimals is compared unrounded",
       {100000, 400120, 667000, 166700, 191705},
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(PricesAgree(row.figures, kGST), row.agree);
  }
  EXPECT_EQ(CentsToRetail(4999), 499900) << "the rounded cents are exact; only the test is not";
}

TEST(PricesAgreeTest, StopsAtTheFirstFailingComparison) {
  // Test 2 would round a markup result far beyond the stored range.
  const MarginFigures figures = {10000000000000000, 0, 9000000000000000000, 0, 0};
  // Cost 1e12 with margin 0 gives a retail of 1e12 against the stored 0, so test 1 already fails.
  // The inner check sits inside ErrorOf so that an exception from going on to test 2 is reported
  // as text in the comparison with "".
  EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(PricesAgree(figures, kGST)); }), "");
}

// In the first row the mismatch sends the run through a recomputation that keeps retail 49.99:
// times 1.15 it is 57.4885, written as 57.49, and GST is 57.49 - 49.99 = 7.50. Cost and profit are
// both 24.995 and print as 25.00. The second row agrees and writes its fields only once.
TEST(CalculateTest, A4999CentRetailIsRecomputedEvenWhenItFollowsFromCostAndMargin) {
  const struct {
    const char* why;
    Texts in;
    std::vector<std::string> log;
  } rows[] = {
      {"49.99 from cost 24.995 and margin 50 fails test 1",
       {"24.995", "50", "100", "49.99", "57.4885"},
       {"RetailInc=57.49", "GSTLbl=GST $7.50", "Margin=50", "Markup=100", "Cost=25.00", "Margin=50",
        "Markup=100", "Retail=49.99", "RetailInc=57.49", "GSTLbl=GST $7.50",
        "ProfitLbl=Profit $25.00", "Warning=hidden"}},
      {"50.00 from cost 25 and margin 50 agrees",
       {"25", "50", "100", "50", "57.5"},
       {"Cost=25.00", "Margin=50", "Markup=100", "Retail=50.00", "RetailInc=57.50",
        "GSTLbl=GST $7.50", "ProfitLbl=Profit $25.00", "Warning=hidden"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    FakePanel panel(row.in);
    Currency profit = kStaleProfit;
    ASSERT_EQ(RunCalculate(panel, kRetailEntered, profit), "");
    EXPECT_EQ(panel.log, row.log);
  }
}

// The expected values are not all in one unit. RetailFromMarkup and RetailFromMargin return whole
// cents, so 0.03 with markup 50 is 4.5 cents and gives 4, while the other formulas return
// ten-thousandths: 19.17 / 1.15 = 16.66957 gives 166696. In the last two rows the difference is
// 1e19, more than a 64-bit signed integer holds, so subtracting before converting to extended
// would overflow.
TEST(FormulaTest, RoundHalfToEvenAndKeepDifferencesExact) {
  const struct {
    const char* why;
    Currency (*formula)(Currency, Currency);
    Currency a, b;
    Currency expected;
  } rows[] = {
      {"RetailFromMarkup: 4.5 cents go to 4", RetailFromMarkup, 300, 500000, 4},
      {"RetailFromMarkup: 7.5 cents go to 8", RetailFromMarkup, 500, 500000, 8},
      {"RetailFromMargin: 1666.67 cents", RetailFromMargin, 100000, 400000, 1667},
      {"CostFromMarkup: four decimals, 6.66666... to 6.6667", CostFromMarkup, 200000, 2000000,
       66667},
      {"RetailFromRetailInc: four decimals", RetailFromRetailInc, 191700, kGST, 166696},
      {"RetailIncFromRetail: four decimals", RetailIncFromRetail, 166700, kGST, 191705},
      {"MarginFrom: R - C beyond the stored range is exact in extended", MarginFrom,
       5000000000000000000, -5000000000000000000, 2000000},
      {"MarkupFrom: likewise", MarkupFrom, 5000000000000000000, -5000000000000000000, -2000000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(row.formula(row.a, row.b), row.expected); }), "");
  }
}

// The figures are changed in place, and both texts are written even when a value was kept. Retail
// 0 rules out dividing by retail, so margin 30 stays, while markup is (0 - 10) / 10 = -100
// percent. Cost 0 rules out the markup, and the margin is (20 - 0) / 20 = 100 percent.
TEST(DeriveMarginAndMarkupTest, SkipsAFormulaWhoseDivisorIsZero) {
  const struct {
    const char* why;
    MarginFigures in;
    Currency margin, markup;
    std::vector<std::string> log;
  } rows[] = {
      {"both derived", {100000, 1, 2, 200000, 0}, 500000, 1000000, {"Margin=50", "Markup=100"}},
      {"retail 0 keeps the margin",
       {100000, 300000, 2, 0, 0},
       300000,
       -1000000,
       {"Margin=30", "Markup=-100"}},
      {"cost 0 keeps the markup",
       {0, 1, 420000, 200000, 0},
       1000000,
       420000,
       {"Margin=100", "Markup=42"}},
      {"both zero keep both",
       {0, 300000, 420000, 0, 0},
       300000,
       420000,
       {"Margin=30", "Markup=42"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    FakePanel panel({"", "", "", "", ""});
    MarginFigures figures = row.in;
    ASSERT_EQ(ErrorOf([&] { DeriveMarginAndMarkup(panel, figures, TFormatSettings{}); }), "");
    EXPECT_EQ(figures.Margin, row.margin);
    EXPECT_EQ(figures.Markup, row.markup);
    EXPECT_EQ(panel.log, row.log);
  }
}

// The caption is the field's value less the retail passed in, 23.00 - 20.00 = 3.00. In the last
// row 9e14 + 9e14 = 1.8e15 exceeds the stored range. Where an error is expected the caption must
// still be the earlier one, so it may be set only after reading and subtracting have succeeded.
TEST(RefreshGSTLabelTest, ReadsTheFieldBackWithoutALeadingZero) {
  const struct {
    const char* why;
    const char* field;
    Currency retail;
    std::string error;
    std::string caption;  // the caption after the call
  } rows[] = {
      {"the usual case", "23.00", 200000, "", "GST $3.00"},
      {"a plus sign is read, unlike in a field reading", "+5", 0, "", "GST $5.00"},
      {"cleaning drops a trailing minus", "5-", 0, "", "GST $5.00"},
      {"the message names the text without a 0", "1a2", 0, NotFloat("1a2"), kEarlierGST},
      {"a lone minus is refused", "-", 0, NotFloat("-"), kEarlierGST},
      {"an empty field is refused", "", 0, NotFloat(""), kEarlierGST},
      {"an amount beyond the stored range", "900000000000000", -9000000000000000000, kInvalidOp,
       kEarlierGST},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    FakePanel panel({"", "", "", "", row.field});
    EXPECT_EQ(ErrorOf([&] { RefreshGSTLabel(panel, row.retail, TFormatSettings{}); }), row.error);
    EXPECT_EQ(panel.gst_caption, row.caption);
  }
}

// The rate is a percentage in ten-thousandths: 150000 is 15 percent, and 15 / 100 + 1 = 1.15 is
// stored as 11500. The second value checks that a fractional rate survives: 12.5 percent gives
// 1.125, or 11250.
TEST(GSTFromRateTest, IsRateOver100PlusOne) {
  EXPECT_EQ(GSTFromRate(150000), 11500);
  EXPECT_EQ(GSTFromRate(125000), 11250);
}

}  // namespace
}  // namespace varnok
