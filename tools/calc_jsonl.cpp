// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// calc-jsonl: runs the calculation core on JSON requests, one per line of
// stdin, and answers each with one JSON line on stdout. See calc-jsonl.md.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors.h"
#include "margin.h"
#include "minutes.h"
#include "number_text.h"
#include "utf.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace varnok {
namespace {

using nlohmann::json;
// Answers keep their keys in the order written, so "ok" comes first.
using Answer = nlohmann::ordered_json;

// A request the driver cannot hand to the core: bad JSON, unknown op, a
// missing or wrong-typed key.
class BadRequest : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void Refuse(std::string_view key, std::string_view expected) {
  throw BadRequest("\"" + std::string(key) + "\" must be " + std::string(expected));
}

const json* Find(const json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::u16string TextOf(const json& value, std::string_view key) {
  if (!value.is_string()) Refuse(key, "a string");
  return Utf8ToUtf16(value.get_ref<const json::string_t&>());
}

std::int64_t IntegerOf(const json& value, std::string_view key, std::int64_t least,
                       std::int64_t most) {
  // A non-negative integer may sit in the unsigned slot beyond int64's range.
  const bool fits = value.is_number_integer() &&
                    (!value.is_number_unsigned() ||
                     value.get<std::uint64_t>() <=
                         static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
  if (!fits || value.get<std::int64_t>() < least || value.get<std::int64_t>() > most) {
    Refuse(key, "an integer from " + std::to_string(least) + " to " + std::to_string(most));
  }
  return value.get<std::int64_t>();
}

// A stored integer travels as its decimal text: plain digits with an optional
// leading "-", nothing else.
Currency StoredOf(const json& value, std::string_view key) {
  if (value.is_string()) {
    const auto& text = value.get_ref<const json::string_t&>();
    Currency result = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error == std::errc() && end == text.data() + text.size()) return result;
  }
  Refuse(key, "a decimal string of a 64-bit integer");
}

char16_t SeparatorOf(const json& value, std::string_view key, bool mayBeEmpty) {
  const std::u16string text = TextOf(value, key);
  if (text.size() == 1) return text[0];
  if (text.empty() && mayBeEmpty) return u'\0';
  Refuse(key, mayBeEmpty ? "empty or one UTF-16 code unit" : "one UTF-16 code unit");
}

// The core clamps large pattern numbers itself; negative ones it never sees.
int PatternOf(const json& value, std::string_view key) {
  return static_cast<int>(IntegerOf(value, key, 0, std::numeric_limits<int>::max()));
}

TFormatSettings SettingsOf(const json& request) {
  TFormatSettings settings;
  const json* given = Find(request, "settings");
  if (!given) return settings;
  if (!given->is_object()) Refuse("settings", "an object");
  if (const json* v = Find(*given, "decimalSeparator")) {
    settings.DecimalSeparator = SeparatorOf(*v, "decimalSeparator", false);
  }
  if (const json* v = Find(*given, "thousandSeparator")) {
    settings.ThousandSeparator = SeparatorOf(*v, "thousandSeparator", true);
  }
  if (const json* v = Find(*given, "currencyString")) {
    settings.CurrencyString = TextOf(*v, "currencyString");
  }
  if (const json* v = Find(*given, "currencyFormat")) {
    settings.CurrencyFormat = PatternOf(*v, "currencyFormat");
  }
  if (const json* v = Find(*given, "negCurrFormat")) {
    settings.NegCurrFormat = PatternOf(*v, "negCurrFormat");
  }
  return settings;
}

class Request {
 public:
  explicit Request(const json& body) : settings(SettingsOf(body)), body_(body) {}

  const TFormatSettings settings;

  const json* Optional(const char* key) const { return Find(body_, key); }
  const json& Required(const char* key) const {
    const json* value = Find(body_, key);
    if (!value) Refuse(key, "given");
    return *value;
  }
  std::u16string Text(const char* key) const { return TextOf(Required(key), key); }
  Currency Stored(const char* key) const { return StoredOf(Required(key), key); }

 private:
  const json& body_;
};

// Stands in for the margin panel, recording every write in order, including
// writes that leave a text as it was.
class RecordingPanel final : public MarginPanel {
 public:
  std::u16string FieldText(PriceField field) const override {
    return fields_[static_cast<int>(field)];
  }
  void SetFieldText(PriceField field, const std::u16string& text) override {
    fields_[static_cast<int>(field)] = text;
    writes_.emplace_back(static_cast<int>(field), text);
  }
  void SetGSTCaption(const std::u16string& caption) override { gstCaption_ = caption; }
  void SetProfitCaption(const std::u16string& caption) override { profitCaption_ = caption; }
  void SetDiscountWarningVisible(bool visible) override { discountVisible_ = visible; }

  void Load(const Request& request) {
    const json& fields = request.Required("fields");
    if (!fields.is_array() || fields.size() != fields_.size()) {
      Refuse("fields", "an array of 5 strings");
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i] = TextOf(fields[i], "fields");
    if (const json* caption = request.Optional("gstLabel")) {
      gstCaption_ = TextOf(*caption, "gstLabel");
    }
    if (const json* caption = request.Optional("profitLabel")) {
      profitCaption_ = TextOf(*caption, "profitLabel");
    }
    if (const json* visible = request.Optional("discountVisible")) {
      if (!visible->is_boolean()) Refuse("discountVisible", "true or false");
      discountVisible_ = visible->get<bool>();
    }
  }

  void Report(Answer& answer) const {
    Answer writes = Answer::array();
    for (const auto& [field, text] : writes_) writes.push_back({field, Utf16ToUtf8(text)});
    Answer fields = Answer::array();
    for (const auto& text : fields_) fields.push_back(Utf16ToUtf8(text));
    answer["writes"] = std::move(writes);
    answer["fields"] = std::move(fields);
    answer["gstLabel"] = Utf16ToUtf8(gstCaption_);
    answer["profitLabel"] = Utf16ToUtf8(profitCaption_);
    answer["discountVisible"] = discountVisible_;
  }

 private:
  std::array<std::u16string, kPriceFieldCount> fields_;
  std::vector<std::pair<int, std::u16string>> writes_;
  std::u16string gstCaption_ = u"GST $0.00";
  std::u16string profitCaption_ = u"Profit $0.00";
  bool discountVisible_ = false;
};

void RunCalculate(const Request& request, Answer& answer) {
  RecordingPanel panel;
  panel.Load(request);
  // Values outside 0..5 are passed on: the solver treats them as "none entered".
  const auto lastEntered =
      static_cast<int>(IntegerOf(request.Required("lastEnteredField"), "lastEnteredField",
                                 std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  const json* gstGiven = request.Optional("gst");
  const Currency gst = gstGiven ? StoredOf(*gstGiven, "gst") : 11500;
  Currency profit = 0;
  try {
    Calculate(panel, lastEntered, gst, profit, request.settings);
  } catch (const ECalcError&) {
    panel.Report(answer);
    throw;
  }
  panel.Report(answer);
}

using Handler = void (*)(const Request&, Answer&);

struct Operation {
  std::string_view name;
  Handler handler;
};

constexpr Operation kOperations[] = {
    {"TextToCurrency",
     [](const Request& r, Answer& a) {
       a["value"] = std::to_string(TextToCurrency(r.Text("text"), r.settings));
     }},
    {"FieldTextToCurrency",
     [](const Request& r, Answer& a) {
       a["value"] = std::to_string(FieldTextToCurrency(r.Text("text"), r.settings));
     }},
    {"CleanNumberText",
     [](const Request& r, Answer& a) { a["text"] = Utf16ToUtf8(CleanNumberText(r.Text("text"))); }},
    {"GeneralText",
     [](const Request& r, Answer& a) {
       a["text"] = Utf16ToUtf8(GeneralText(r.Stored("value"), r.settings));
     }},
    {"FixedText",
     [](const Request& r, Answer& a) {
       a["text"] = Utf16ToUtf8(FixedText(r.Stored("value"), r.settings));
     }},
    {"MoneyText",
     [](const Request& r, Answer& a) {
       a["text"] = Utf16ToUtf8(MoneyText(r.Stored("value"), r.settings));
     }},
    {"DigitsToInt", [](const Request& r, Answer& a) { a["value"] = DigitsToInt(r.Text("text")); }},
    {"NormalizeMinutesText",
     [](const Request& r, Answer& a) {
       a["text"] = Utf16ToUtf8(NormalizeMinutesText(r.Text("text")));
     }},
    {"HoursFractionText",
     [](const Request& r, Answer& a) {
       a["text"] = Utf16ToUtf8(HoursFractionText(r.Text("text"), r.settings));
     }},
    {"ItemsTotalMinutesText",
     [](const Request& r, Answer& a) {
       a["text"] =
           Utf16ToUtf8(ItemsTotalMinutesText(r.Text("quantity"), r.Text("minutes"), r.settings));
     }},
    {"Calculate", RunCalculate},
};

const char* KindOf(const ECalcError& error) {
  if (dynamic_cast<const EConvertError*>(&error)) return "EConvertError";
  if (dynamic_cast<const EZeroDivide*>(&error)) return "EZeroDivide";
  if (dynamic_cast<const EInvalidOp*>(&error)) return "EInvalidOp";
  if (dynamic_cast<const EOverflow*>(&error)) return "EOverflow";
  return "ECalcError";
}

Answer Failure(std::string kind, std::string message) {
  return {{"ok", false}, {"error", {{"kind", std::move(kind)}, {"message", std::move(message)}}}};
}

Answer Respond(const std::string& line) {
  try {
    const json body = json::parse(line);
    if (!body.is_object()) throw BadRequest("a request must be a JSON object");
    const auto op = body.find("op");
    if (op == body.end() || !op->is_string()) Refuse("op", "the name of an operation");
    const auto& name = op->get_ref<const json::string_t&>();
    const auto* found = std::find_if(std::begin(kOperations), std::end(kOperations),
                                     [&name](const Operation& o) { return o.name == name; });
    if (found == std::end(kOperations)) throw BadRequest("unknown op \"" + name + "\"");
    const Request request(body);
    Answer answer = {{"ok", true}};
    try {
      found->handler(request, answer);
    } catch (const ECalcError& error) {
      answer["ok"] = false;
      answer["error"] = {{"kind", KindOf(error)}, {"message", Utf16ToUtf8(error.Message())}};
    }
    return answer;
  } catch (const BadRequest& error) {
    return Failure("BadRequest", error.what());
  } catch (const json::exception& error) {
    // Parse errors, and numbers beyond a double's range, which the parser
    // reports as out_of_range.
    return Failure("BadRequest", error.what());
  }
}

}  // namespace
}  // namespace varnok

int main() {
#ifdef _WIN32
  // Bytes in and out as on Linux: text mode would write "\r\n" and take a
  // Ctrl+Z in a request for the end of the input.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  std::string line;
  // Every line is answered, an empty one with BadRequest, so the n-th answer
  // always belongs to the n-th request.
  while (std::getline(std::cin, line)) {
    // Parse error messages quote the raw input, which may not be UTF-8.
    std::cout << varnok::Respond(line).dump(-1, ' ', false,
                                            nlohmann::json::error_handler_t::replace)
              << '\n'
              << std::flush;
  }
}
