// SPDX-FileCopyrightText: The Varnok developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Drives the calc-jsonl program through its pipes, as a script would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

extern char** environ;

namespace {

using nlohmann::json;

// A running calc-jsonl with its stdin and stdout connected to us.
class Driver {
 public:
  Driver() {
    // A driver that died must fail the test, not kill it with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe2 failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(CALC_JSONL_PATH), nullptr};
    const int spawned = posix_spawn(&pid_, CALC_JSONL_PATH, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    if (spawned != 0) {
      pid_ = -1;
      throw std::runtime_error("cannot start " CALC_JSONL_PATH);
    }
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;
  ~Driver() {
    CloseInput();
    close(output_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = write(input_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }

  // The next answer line without its newline; nothing when the driver closed
  // its output or stayed silent for long enough to count as hung.
  std::optional<std::string> ReadLine() {
    std::size_t end;
    while ((end = pending_.find('\n')) == std::string::npos) {
      pollfd ready = {output_, POLLIN, 0};
      if (poll(&ready, 1, 30000) <= 0) return std::nullopt;
      char buffer[4096];
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return line;
  }

  // Ends the input and waits for the driver; true when it exited with 0.
  bool Finish() {
    CloseInput();
    int status = 0;
    const bool exited = waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return exited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  void CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string pending_;
};

// Every key of the fragment is in the answer with a matching value; values
// other than objects must be equal as a whole.
bool Matches(const json& answer, const json& fragment) {
  if (!fragment.is_object()) return answer == fragment;
  if (!answer.is_object()) return false;
  for (const auto& [key, value] : fragment.items()) {
    const auto it = answer.find(key);
    if (it == answer.end() || !Matches(*it, value)) return false;
  }
  return true;
}

struct Row {
  const char* name;
  std::string request;
  const char* expected;  // a fragment of the answer
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

class CalcJsonlTest : public testing::TestWithParam<Row> {};

TEST_P(CalcJsonlTest, AnswersAndCarriesOn) {
  const Row& row = GetParam();
  ASSERT_EQ(row.request.find('\n'), std::string::npos) << "a request is one line";
  // Sent in the same write as the row, so it also checks that answers keep
  // the order of their requests.
  const std::string followUp = R"({"op":"GeneralText","value":"5000"})";
  Driver driver;
  ASSERT_TRUE(driver.Send(row.request + "\n" + followUp + "\n"));

  const auto line = driver.ReadLine();
  ASSERT_TRUE(line) << "no answer";
  // The parser also refuses an answer that is not valid UTF-8.
  const json answer = json::parse(*line, nullptr, false);
  ASSERT_FALSE(answer.is_discarded()) << "not JSON: " << *line;
  EXPECT_TRUE(Matches(answer, json::parse(row.expected)))
      << "answer:   " << *line << "\nexpected: " << row.expected;

  const auto next = driver.ReadLine();
  ASSERT_TRUE(next) << "no answer to the request after it";
  EXPECT_TRUE(Matches(json::parse(*next, nullptr, false), {{"ok", true}, {"text", "0.5"}}))
      << *next;
  EXPECT_TRUE(driver.Finish());
}

std::string RowName(const testing::TestParamInfo<Row>& info) {
  return info.param.name;
}

const Row kOperations[] = {
    {"TextToCurrency", R"({"op":"TextToCurrency","text":"1e3"})",
     R"({"ok":true,"value":"10000000"})"},
    {"TextToCurrencyDecimalComma",
     R"({"op":"TextToCurrency","text":"1,5","settings":{"decimalSeparator":","}})",
     R"({"ok":true,"value":"15000"})"},
    {"FieldTextToCurrency", R"({"op":"FieldTextToCurrency","text":"-.5"})",
     R"({"ok":true,"value":"-5000"})"},
    {"CleanNumberText", R"({"op":"CleanNumberText","text":"12-3"})",
     R"({"ok":true,"text":"-123"})"},
    {"GeneralText", R"({"op":"GeneralText","value":"400120"})", R"({"ok":true,"text":"40.012"})"},
    {"GeneralTextLowestValue", R"({"op":"GeneralText","value":"-9223372036854775808"})",
     R"({"ok":true,"text":"-922337203685477.5808"})"},
    {"FixedText", R"({"op":"FixedText","value":"100150"})", R"({"ok":true,"text":"10.02"})"},
    {"MoneyText", R"({"op":"MoneyText","value":"12345678910"})",
     R"({"ok":true,"text":"$1,234,567.89"})"},
    // Every settings key at once, with a symbol outside ASCII.
    {"MoneyTextAllSettings",
     "{\"op\":\"MoneyText\",\"value\":\"-12345678910\",\"settings\":{\"decimalSeparator\":\",\","
     "\"thousandSeparator\":\".\",\"currencyString\":\"\xE2\x82\xAC\",\"currencyFormat\":3,"
     "\"negCurrFormat\":8}}",
     "{\"ok\":true,\"text\":\"-1.234.567,89 \xE2\x82\xAC\"}"},
    {"MoneyTextNoThousandSeparator",
     R"({"op":"MoneyText","value":"12345678910","settings":{"thousandSeparator":""}})",
     R"({"ok":true,"text":"$1234567.89"})"},
    {"DigitsToInt", R"({"op":"DigitsToInt","text":"007"})", R"({"ok":true,"value":7})"},
    {"NormalizeMinutesText", R"({"op":"NormalizeMinutesText","text":"2:75"})",
     R"({"ok":true,"text":"195"})"},
    {"HoursFractionText", R"({"op":"HoursFractionText","text":"100"})",
     R"({"ok":true,"text":"1.6667"})"},
    {"ItemsTotalMinutesText", R"({"op":"ItemsTotalMinutesText","quantity":"2.5","minutes":"3"})",
     R"({"ok":true,"text":"7.5"})"},
    // Cleaning drops the low half of the emoji; the high half left alone
    // must still leave as valid UTF-8.
    {"LoneSurrogateInResult", "{\"op\":\"CleanNumberText\",\"text\":\"12\xF0\x9F\x98\x80\"}",
     R"({"ok":true})"},
};
INSTANTIATE_TEST_SUITE_P(Operations, CalcJsonlTest, testing::ValuesIn(kOperations), RowName);

const Row kCoreErrors[] = {
    {"NotAFloat", R"({"op":"TextToCurrency","text":"1,5"})",
     R"({"ok":false,"error":{"kind":"EConvertError",
         "message":"'1,5' is not a valid floating point value"}})"},
    {"FieldTextNamesCleanedText", R"({"op":"FieldTextToCurrency","text":"+5"})",
     R"({"ok":false,"error":{"kind":"EConvertError",
         "message":"'0+5' is not a valid floating point value"}})"},
    {"NotAnInteger", R"({"op":"DigitsToInt","text":"2147483648"})",
     R"({"ok":false,"error":{"kind":"EConvertError",
         "message":"'2147483648' is not a valid integer value"}})"},
    {"Overflow", R"({"op":"ItemsTotalMinutesText","quantity":"1E400","minutes":"1"})",
     R"({"ok":false,"error":{"kind":"EOverflow","message":"Floating point overflow"}})"},
};
INSTANTIATE_TEST_SUITE_P(CoreErrors, CalcJsonlTest, testing::ValuesIn(kCoreErrors), RowName);

const Row kCalculate[] = {
    {"RetailFromCost", R"({"op":"Calculate","fields":["10","","","20",""],"lastEnteredField":4})",
     R"({"ok":true,"writes":[[4,"23.00"],[1,"50"],[2,"100"]],
         "fields":["10","50","100","20","23.00"],
         "gstLabel":"GST $3.00","profitLabel":"Profit $10.00","discountVisible":false})"},
    // Prices that agree are written back all the same, unchanged or not.
    {"AgreeingPricesRewritten",
     R"({"op":"Calculate","fields":["10","50","100","20","23.00"],"lastEnteredField":4,)"
     R"("profitLabel":"","discountVisible":true})",
     R"({"ok":true,"writes":[[0,"10.00"],[1,"50"],[2,"100"],[3,"20.00"],[4,"23.00"]],
         "fields":["10.00","50","100","20.00","23.00"],
         "gstLabel":"GST $3.00","profitLabel":"Profit $10.00","discountVisible":false})"},
    {"GivenGst",
     R"({"op":"Calculate","fields":["","","","","23"],"lastEnteredField":5,"gst":"10000"})",
     R"({"ok":true,"writes":[[3,"23.00"]],"fields":["","","","23.00","23"],
         "gstLabel":"GST $0.00","profitLabel":"Profit $23.00"})"},
    {"GivenSettings",
     R"({"op":"Calculate","fields":["","","","","23"],"lastEnteredField":5,)"
     R"("settings":{"decimalSeparator":",","thousandSeparator":".","currencyString":"NZ$"}})",
     R"({"ok":true,"writes":[[3,"20,00"]],"fields":["","","","20,00","23"],
         "gstLabel":"GST NZ$3,00","profitLabel":"Profit NZ$20,00"})"},
    {"ConversionErrorWritesNothing",
     R"({"op":"Calculate","fields":["+5","50","","",""],"lastEnteredField":2})",
     R"({"ok":false,"error":{"kind":"EConvertError",
         "message":"'0+5' is not a valid floating point value"},
         "writes":[],"fields":["+5","50","","",""],
         "gstLabel":"GST $0.00","profitLabel":"Profit $0.00","discountVisible":false})"},
    {"ZeroDivide", R"({"op":"Calculate","fields":["","","-100","20",""],"lastEnteredField":3})",
     R"({"ok":false,"error":{"kind":"EZeroDivide","message":"Floating point division by zero"},
         "writes":[],"fields":["","","-100","20",""]})"},
    // The margin of 0.0001 against 1000000000 does not fit a stored integer;
    // the write and the GST caption before it stay, the closing steps never run.
    {"InvalidOpAfterWrites",
     R"({"op":"Calculate","fields":["1000000000","","","0.0001",""],"lastEnteredField":4,)"
     R"("profitLabel":"Profit $1.00","discountVisible":true})",
     R"({"ok":false,"error":{"kind":"EInvalidOp","message":"Invalid floating point operation"},
         "writes":[[4,"0.00"]],"fields":["1000000000","","","0.0001","0.00"],
         "gstLabel":"GST $0.00","profitLabel":"Profit $1.00","discountVisible":true})"},
};
INSTANTIATE_TEST_SUITE_P(Calculate, CalcJsonlTest, testing::ValuesIn(kCalculate), RowName);

constexpr const char* kBadRequest = R"({"ok":false,"error":{"kind":"BadRequest"}})";

const Row kBadRequests[] = {
    {"NotJson", "not json", kBadRequest},
    {"EmptyLine", "", kBadRequest},
    {"NotAnObject", "[1,2]", kBadRequest},
    {"NoOp", R"({"text":"5"})", kBadRequest},
    {"OpNotAString", R"({"op":5,"text":"5"})", kBadRequest},
    {"UnknownOp", R"({"op":"Frobnicate","text":"5"})", kBadRequest},
    {"MissingText", R"({"op":"TextToCurrency"})", kBadRequest},
    {"TextNotAString", R"({"op":"TextToCurrency","text":5})", kBadRequest},
    {"MissingMinutes", R"({"op":"ItemsTotalMinutesText","quantity":"2"})", kBadRequest},
    {"ValueAsNumber", R"({"op":"GeneralText","value":123400})", kBadRequest},
    {"ValuePastInt64", R"({"op":"GeneralText","value":"9223372036854775808"})", kBadRequest},
    {"ValueWithPlus", R"({"op":"GeneralText","value":"+5"})", kBadRequest},
    {"ValueWithTail", R"({"op":"GeneralText","value":"5 "})", kBadRequest},
    {"ValueEmpty", R"({"op":"GeneralText","value":""})", kBadRequest},
    {"SettingsNotAnObject", R"({"op":"GeneralText","value":"5","settings":","})", kBadRequest},
    {"DecimalSeparatorTooLong",
     R"({"op":"GeneralText","value":"5","settings":{"decimalSeparator":",,"}})", kBadRequest},
    {"DecimalSeparatorEmpty",
     R"({"op":"GeneralText","value":"5","settings":{"decimalSeparator":""}})", kBadRequest},
    // One character, but two UTF-16 code units.
    {"DecimalSeparatorOutsideBmp",
     "{\"op\":\"GeneralText\",\"value\":\"5\",\"settings\":{\"decimalSeparator\":"
     "\"\xF0\x9F\x98\x80\"}}",
     kBadRequest},
    {"ThousandSeparatorNumber",
     R"({"op":"MoneyText","value":"5","settings":{"thousandSeparator":0}})", kBadRequest},
    {"CurrencyFormatNegative", R"({"op":"MoneyText","value":"5","settings":{"currencyFormat":-1}})",
     kBadRequest},
    {"NegCurrFormatText", R"({"op":"MoneyText","value":"-5","settings":{"negCurrFormat":"1"}})",
     kBadRequest},
    {"FieldsTooFew", R"({"op":"Calculate","fields":["","","",""],"lastEnteredField":1})",
     kBadRequest},
    {"FieldNotAString", R"({"op":"Calculate","fields":["","","",5,""],"lastEnteredField":1})",
     kBadRequest},
    {"LastEnteredMissing", R"({"op":"Calculate","fields":["","","","",""]})", kBadRequest},
    {"LastEnteredFraction",
     R"({"op":"Calculate","fields":["","","","",""],"lastEnteredField":1.5})", kBadRequest},
    {"LastEnteredPastInt64",
     R"({"op":"Calculate","fields":["","","","",""],"lastEnteredField":18446744073709551615})",
     kBadRequest},
    {"NumberPastDouble", R"({"op":"Calculate","fields":["","","","",""],"lastEnteredField":1e400})",
     kBadRequest},
    {"GstAsNumber",
     R"({"op":"Calculate","fields":["","","","",""],"lastEnteredField":1,"gst":11500})",
     kBadRequest},
    {"DiscountVisibleNotBool",
     R"({"op":"Calculate","fields":["","","","",""],"lastEnteredField":1,)"
     R"("discountVisible":"yes"})",
     kBadRequest},
    // The parser's message quotes the offending byte; the answer must still
    // be valid UTF-8.
    {"InvalidUtf8", "{\"op\":\"CleanNumberText\",\"text\":\"1\xFF\"}", kBadRequest},
    {"DeepNesting", std::string(100000, '['), kBadRequest},
};
INSTANTIATE_TEST_SUITE_P(BadRequests, CalcJsonlTest, testing::ValuesIn(kBadRequests), RowName);

TEST(CalcJsonl, AnswersLastLineWithoutNewline) {
  Driver driver;
  ASSERT_TRUE(driver.Send(R"({"op":"DigitsToInt","text":"12"})"));
  ASSERT_TRUE(driver.Finish());
  const auto line = driver.ReadLine();
  ASSERT_TRUE(line);
  EXPECT_EQ(json::parse(*line), json::parse(R"({"ok":true,"value":12})"));
}

}  // namespace
