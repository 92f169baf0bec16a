// Inputs far beyond everyday sizes, through the C interface and the readers under it: each
// gives its result or a clean refusal, never a crash, a hang or a stack overflow.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_error.h"
#include "json/reader.h"
#include "model/structured.h"
#include "tarvik.h"

namespace {

struct FreeString {
  void operator()(char* text) const noexcept { tarvik_free_string(text); }
};
using OwnedString = std::unique_ptr<char, FreeString>;

OwnedString call(char* (*function)(const char*) noexcept, const std::string& argument) {
  return OwnedString(function(argument.c_str()));
}

std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++n;
  }
  return n;
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// ---------------------------------------------------------------------------------------
// 100,000 nested arrays and objects: every JSON reader refuses them for their depth, without
// recursing that deep.

constexpr std::size_t kDeep = 100'000;

struct DeepCase {
  const char* name;
  std::string text;
  bool message_shaped = false;  // so the structured reader, too, gets as far as the depth
};

std::vector<DeepCase> deep_cases() {
  const std::string arrays = repeated("[", kDeep) + repeated("]", kDeep);
  const std::string objects = repeated(R"({"a":)", kDeep) + "1" + repeated("}", kDeep);
  return {
      {"arrays", arrays},
      {"objects", objects},
      {"arrays_and_objects", repeated(R"([{"a":)", kDeep / 2) + "1" + repeated("}]", kDeep / 2)},
      {"never_closed", repeated("[", kDeep)},
      // Inside a message, where the structured reader skips the unknown member's value.
      {"in_a_skipped_member", R"({"Call":{"function_name":"f","arguments":[],"x":)" + arrays + "}}",
       true},
      {"in_a_call_document", R"({"call":{"function":"f","arguments":{"a":)" + objects + "}}}"},
  };
}

class DeepJsonTest : public ::testing::TestWithParam<DeepCase> {};

TEST_P(DeepJsonTest, IsRefusedForItsDepth) {
  const std::string& text = GetParam().text;
  const std::string too_deep(tarvik::json::fault_text(tarvik::json::JsonFault::TooDeep));

  const auto value = tarvik::json::read_json(text);
  ASSERT_FALSE(value);
  EXPECT_TRUE(value.error().message.starts_with(too_deep)) << value.error().message;
  const auto message = tarvik::read_structured(text);
  ASSERT_FALSE(message);
  if (GetParam().message_shaped) {
    EXPECT_TRUE(message.error().message.starts_with(too_deep)) << message.error().message;
  }

  EXPECT_EQ(call(tarvik_serialize, text), nullptr);
  EXPECT_EQ(call(tarvik_from_json, text), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Limits, DeepJsonTest, ::testing::ValuesIn(deep_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------
// A chain of 100,000 records, each referring to the next, reached from one head record: the
// nesting stops after a bounded number of records instead of following the whole chain, and
// the document stays shallow enough for the JSON reader to take back.

TEST(Limits, LongReferenceChainIsNestedToABoundedDepth) {
  constexpr int kRecords = 100'000;
  std::string text =
      "[SCHEMA:Head]\nID:int|first:@Node.ID\n[DATA]\n0|0\n"
      "[SCHEMA:Node]\nID:int|next:@Node.ID\n[DATA]\n";
  for (int i = 0; i < kRecords; ++i) text += std::to_string(i) + "|" + std::to_string(i + 1) + "\n";

  const OwnedString document = call(tarvik_to_json, text);
  ASSERT_NE(document, nullptr);
  const std::string_view json(document.get());
  EXPECT_TRUE(json.starts_with(R"({"Head":[{"ID":0,"first":{"ID":0,"next":{"ID":1,"next":)"))
      << json.substr(0, 80);
  // A path holds at most 64 records: the head and 63 of the chain.
  EXPECT_EQ(count(json, R"("next":{)"), std::size_t{62});
  const auto value = tarvik::json::read_json(json);
  EXPECT_TRUE(value) << value.error().message;
}

// ---------------------------------------------------------------------------------------
// Long lines: a 10 MB value, a 10 MB line of five million values, a 10 MB JSON string.

constexpr std::size_t kLongLine = 10'000'000;

TEST(Limits, TenMegabyteValueIsReadWhole) {
  const std::string value(kLongLine, 'v');
  const std::string text = "[CALL]\n[f]\nkey:" + value + "\n";

  const OwnedString parsed = call(tarvik_parse, text);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(std::string_view(parsed.get()),
            R"([{"Call":{"function_name":"f","arguments":[["key",")" + value + R"("]]}}])");

  const OwnedString document = call(tarvik_to_json, text);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(std::string_view(document.get()),
            R"({"call":{"arguments":{"key":")" + value + R"("},"function":"f"}})");
}

TEST(Limits, TenMegabyteLineOfValuesIsOneRecord) {
  constexpr std::size_t kValues = kLongLine / 2;
  const std::string text = "[DATA]\n" + repeated("7|", kValues - 1) + "7\n";
  const OwnedString parsed = call(tarvik_parse, text);
  ASSERT_NE(parsed, nullptr);
  const std::string_view json(parsed.get());
  EXPECT_TRUE(json.starts_with(R"([{"Data":{"schema_label":null,"records":[["7","7",)"));
  EXPECT_EQ(count(json, R"("7")"), kValues);
}

TEST(Limits, TenMegabyteJsonStringBecomesOneNotationLine) {
  const std::string value(kLongLine, 'j');
  const OwnedString notation = call(
      tarvik_from_json, R"({"call":{"function":"f","arguments":{"a":")" + value + R"("}}})");
  ASSERT_NE(notation, nullptr);
  EXPECT_EQ(std::string_view(notation.get()), "[CALL]\n[f]\na:" + value + "\n\n");
}

// ---------------------------------------------------------------------------------------
// 100 MB of notation through tarvik_parse. Too slow to be worth repeating under the
// sanitizers, whose builds skip it; the ordinary build runs it.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(Limits, HundredMegabytesOfNotationAreRead) {
  if (kSanitized) GTEST_SKIP() << "runs in the build without sanitizers";
  constexpr std::string_view kGroup =
      "[SCHEMA:city]\nid:int|name:str|country:str\n[DATA]\n1|Paris|France\n2|Oslo|Norway\n\n"
      "[FUNCTIONS]\n[get_weather]\nDESC[Current weather]\nIN[city:@city.id*|days:int]\n"
      "OUT[temp:float|sky:str]\n\n[CALL]\n[get_weather]\ncity:2\ndays:1\n\n"
      "[RESULT]\n[temp:float|sky:str]\n-3.5|snow\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n";
  constexpr std::size_t kGroups = 100'000'000 / kGroup.size() + 1;
  const std::string text = repeated(kGroup, kGroups);
  ASSERT_GE(text.size(), std::size_t{100'000'000});

  const OwnedString parsed = call(tarvik_parse, text);
  ASSERT_NE(parsed, nullptr);
  const std::string_view json(parsed.get());
  for (const char* kind : {R"({"Schema":)", R"({"Data":)", R"({"Functions":)", R"({"Call":)",
                           R"({"Result":)"}) {
    EXPECT_EQ(count(json, kind), kGroups) << kind;
  }
}

}  // namespace
