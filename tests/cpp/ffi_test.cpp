// The C interface as a C or C++ program sees it: libtarvik.so through tarvik.h.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "ffi/utf8.h"
#include "tarvik.h"

namespace {

using Export = char* (*)(const char*) noexcept;

// The calls inside noexcept are never evaluated, so passing nullptr runs nothing. If any
// declaration in tarvik.h lost its noexcept, the build stops here. The Export alias, a pointer to
// a noexcept function, could then no longer take that export either.
static_assert(noexcept(tarvik_parse(nullptr)) && noexcept(tarvik_serialize(nullptr)) &&
                  noexcept(tarvik_to_json(nullptr)) && noexcept(tarvik_from_json(nullptr)) &&
                  noexcept(tarvik_free_string(nullptr)),
              "C++ callers must see that no export throws");

// Every result goes back through tarvik_free_string rather than delete or free, so OwnedString
// releases library memory the way the library expects.
struct FreeString {
  void operator()(char* text) const noexcept { tarvik_free_string(text); }
};
using OwnedString = std::unique_ptr<char, FreeString>;

// Calls one export; nothing for a null result. The result goes back to the library.
std::optional<std::string> call(Export function, const char* argument) {
  // The result is owned before it is copied, so it is released even when building the std::string
  // throws.
  const OwnedString result(function(argument));
  if (!result) return std::nullopt;
  return std::string(result.get());
}

// c_str hands the export a C string, so an argument with an embedded NUL is seen only up to that
// NUL; TextEndsAtTheFirstNul relies on this.
std::optional<std::string> call(Export function, const std::string& argument) {
  return call(function, argument.c_str());
}

// The elements of a compact JSON array, as texts: cut at the commas between them.
std::vector<std::string> array_elements(std::string_view array) {
  // Splits only compact text: whitespace after a comma stays in the next element. Brackets count
  // as depth only outside strings, and escapes are tracked so a quoted quote or bracket is not
  // counted. Example "[1,[2,3]]": the comma at depth 1 gives "1", the inner comma at depth 2 is
  // passed over, and the last bracket gives "[2,3]".
  std::vector<std::string> elements;
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  // Starts past the opening bracket of the array.
  std::size_t start = 1;
  for (std::size_t i = 0; i < array.size(); ++i) {
    const char c = array[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && --depth == 0 && i > start) {
      elements.emplace_back(array.substr(start, i - start));
    } else if (c == ',' && depth == 1) {
      elements.emplace_back(array.substr(start, i - start));
      start = i + 1;
    }
  }
  return elements;
}

// Runs a shell command; its standard output, and its exit status in `status`.
std::string run_command(const std::string& command, int& status) {
  std::string output;
  // Only standard output is read; callers that want diagnostics add 2>&1 to the command.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    // A pipe that cannot be opened gives status -1 and empty output.
    status = -1;
    return output;
  }
  std::array<char, 4096> buffer{};
  std::size_t count = 0;
  while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    output.append(buffer.data(), count);
  }
  // pclose gives the wait status, which is 0 only for a normal exit with code 0, the one value
  // callers check for.
  status = pclose(pipe);
  return output;
}

// Every block kind in one text; a data block checked against the schema before it.
constexpr std::string_view kAllKinds =
    "[SCHEMA:users]\n"
    "id:int|name:str|boss:@users.id\n"
    "\n"
    "[DATA]\n"
    "1|Alice|_\n"
    "2|Bob|1\n"
    "\n"
    "[FUNCTIONS]\n"
    "[get_user]\n"
    "DESC[Look up a user]\n"
    "IN[id:int*]\n"
    "OUT[name:str]\n"
    "\n"
    "[CALL]\n"
    "[get_user]\n"
    "id:2\n"
    "[RESULT]\n"
    "[name:str]\n"
    "Bob\n"
    "[STATUS:str]\n"
    "SUCCESS\n"
    "[ERROR:str]\n";

// This is what tarvik_parse gives for kAllKinds: "_" becomes an empty cell, a reference becomes a
// label and field pair, and an empty error block gives null. The array holds five elements, which
// later tests split apart.
constexpr std::string_view kAllKindsJson =
    R"([{"Schema":{"id":0,"label":"users","fields":[{"name":"id","field_type":"Int"},)"
    R"({"name":"name","field_type":"Str"},{"name":"boss","field_type":{"Reference":)"
    R"(["users","id"]}}]}},{"Data":{"schema_label":"users","records":[["1","Alice",""],)"
    R"(["2","Bob","1"]]}},{"Functions":{"functions":[{"name":"get_user","description":)"
    R"("Look up a user","inputs":[{"name":"id","param_type":"Int","required":true}],)"
    R"("outputs":[{"name":"name","param_type":"Str","required":false}]}]}},{"Call":)"
    R"({"function_name":"get_user","arguments":[["id","2"]]}},{"Result":{"output_schema":)"
    R"([{"name":"name","param_type":"Str","required":false}],"records":[["Bob"]],)"
    R"("status":"Success","error_message":null}}])";

// ---------------------------------------------------------------------------------------
// The common frame: null arguments and text that is not UTF-8.

struct ExportCase {
  const char* name;
  Export function;
  // A valid argument is prefix + slot + suffix for any well-formed slot.
  std::string_view prefix;
  std::string_view suffix;
  // For parse_outside_blocks this is false: the slot lands in a prose line, and prose does not
  // reach the result.
  bool result_shows_slot;  // the slot's bytes come back in the result
};

// The same frame is tried through every export, and through parse twice: once with the slot inside
// a block and once outside any block.
const ExportCase kExports[] = {
    {"parse", tarvik_parse, "[CALL]\n[f]\nk:", "\n", true},
    {"parse_outside_blocks", tarvik_parse, "note ", "\n[CALL]\n[f]\n", false},
    {"serialize", tarvik_serialize, R"({"Call":{"function_name":"f","arguments":[["k",")",
     R"("]]}})", true},
    {"to_json", tarvik_to_json, "[CALL]\n[f]\nk:", "\n", true},
    {"from_json", tarvik_from_json, R"({"call":{"function":"f","arguments":{"k":")", R"("}}})",
     true},
};

struct Utf8Case {
  const char* name;
  std::string_view bytes;
};

// Covers the first and last code point of each sequence length and both sides of the surrogate
// range, plus multi-byte text after a longer ASCII run.
const Utf8Case kWellFormed[] = {
    {"ascii_only", "plain"},
    {"u0080", "\xC2\x80"},
    {"u07ff", "\xDF\xBF"},
    {"u0800", "\xE0\xA0\x80"},
    {"ud7ff", "\xED\x9F\xBF"},
    {"ue000", "\xEE\x80\x80"},
    {"uffff", "\xEF\xBF\xBF"},
    {"u10000", "\xF0\x90\x80\x80"},
    {"u10ffff", "\xF4\x8F\xBF\xBF"},
    {"mixed_after_ascii_run", "abcdefghijklmnopq\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
};

// Each entry breaks one rule: a stray continuation byte, an overlong form, a surrogate (also as a
// CESU-style pair), a value above U+10FFFF, a byte never allowed, or a sequence cut short by the
// end or by ASCII.
const Utf8Case kMalformed[] = {
    {"lone_continuation", "\x80"},
    {"continuation_after_ascii_run", "abcdefghijklmnopq\xBF"},
    {"overlong_slash_2", "\xC0\xAF"},
    {"overlong_max_2", "\xC1\xBF"},
    {"overlong_slash_3", "\xE0\x80\xAF"},
    {"overlong_max_3", "\xE0\x9F\xBF"},
    {"overlong_slash_4", "\xF0\x80\x80\xAF"},
    {"overlong_max_4", "\xF0\x8F\xBF\xBF"},
    {"surrogate_first", "\xED\xA0\x80"},
    {"surrogate_last", "\xED\xBF\xBF"},
    {"surrogate_pair_as_cesu", "\xED\xA0\xBD\xED\xB8\x80"},
    {"above_u10ffff", "\xF4\x90\x80\x80"},
    {"lead_f5", "\xF5\x80\x80\x80"},
    {"byte_fe", "\xFE"},
    {"byte_ff", "\xFF"},
    {"truncated_2", "\xC3"},
    {"truncated_3", "\xE2\x82"},
    {"truncated_4", "\xF0\x9F\x98"},
    {"truncated_before_ascii", "\xE2\x82x"},
    {"ascii_instead_of_continuation", "\xC3("},
};

// Parameters show in test output by name.
void PrintTo(const ExportCase& export_case, std::ostream* out) { *out << export_case.name; }
// googletest finds these overloads by argument lookup and prints the case name, not the raw bytes.
void PrintTo(const Utf8Case& utf8_case, std::ostream* out) { *out << utf8_case.name; }

// Builds prefix, slot, then suffix. For example, parse with "plain" gives
// "[CALL]\n[f]\nk:plain\n".
std::string with_slot(const ExportCase& export_case, std::string_view slot) {
  std::string text(export_case.prefix);
  text += slot;
  text += export_case.suffix;
  return text;
}

// googletest allows only letters, digits and underscores in names, and every name in the tables
// keeps to these.
template <class Param>
std::string case_name(const ::testing::TestParamInfo<Param>& info) {
  return info.param.name;
}

// Joins both names, such as "to_json_u10ffff".
template <class Param>
std::string pair_name(const ::testing::TestParamInfo<Param>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

class WellFormedInputTest
    : public ::testing::TestWithParam<std::tuple<ExportCase, Utf8Case>> {};

TEST_P(WellFormedInputTest, IsConverted) {
  const auto& [export_case, slot] = GetParam();
  // Any well-formed slot, whatever the export, must give a result.
  const auto result = call(export_case.function, with_slot(export_case, slot.bytes));
  ASSERT_TRUE(result.has_value());
  if (export_case.result_shows_slot) {
    // The slot's bytes must come back unchanged, not escaped or re-encoded. That includes
    // serialize and from_json, where the slot sat inside a JSON string.
    EXPECT_NE(result->find(slot.bytes), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Ffi, WellFormedInputTest,
                         ::testing::Combine(::testing::ValuesIn(kExports),
                                            ::testing::ValuesIn(kWellFormed)),
                         pair_name<WellFormedInputTest::ParamType>);

class MalformedInputTest : public ::testing::TestWithParam<std::tuple<ExportCase, Utf8Case>> {};

TEST_P(MalformedInputTest, GivesNull) {
  const auto& [export_case, slot] = GetParam();
  // The whole call gives null even when the slot sits in a prose line. The bytes are refused
  // before any block is read.
  EXPECT_EQ(call(export_case.function, with_slot(export_case, slot.bytes)), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Ffi, MalformedInputTest,
                         ::testing::Combine(::testing::ValuesIn(kExports),
                                            ::testing::ValuesIn(kMalformed)),
                         pair_name<MalformedInputTest::ParamType>);

// Each export gives null for a null argument, and tarvik_free_string accepts null.
TEST(FfiFrame, NullArgumentGivesNullAndFreeingNullIsHarmless) {
  for (const auto& export_case : kExports) {
    EXPECT_EQ(export_case.function(nullptr), nullptr) << export_case.name;
  }
  tarvik_free_string(nullptr);
}

TEST(FfiFrame, TextEndsAtTheFirstNul) {
  // The bytes after the NUL, malformed UTF-8 and a broken block included, are never read.
  const std::string buffer("[CALL]\n[f]\n\0\xFF[CALL]\n", 20);
  EXPECT_EQ(call(tarvik_parse, buffer.c_str()), call(tarvik_parse, "[CALL]\n[f]\n"));
  EXPECT_EQ(call(tarvik_parse, buffer.c_str()),
            R"([{"Call":{"function_name":"f","arguments":[]}}])");
}

// Two calls with the same argument give two allocations, and writing into one leaves the other as
// it was.
TEST(FfiFrame, ResultsAreSeparateWritableStrings) {
  const OwnedString first(tarvik_parse("[DATA]\n1\n"));
  const OwnedString second(tarvik_parse("[DATA]\n1\n"));
  ASSERT_TRUE(first && second);
  // Different pointers show that no result is shared between calls.
  EXPECT_NE(first.get(), second.get());
  first.get()[0] = 'x';
  EXPECT_EQ(second.get()[0], '[');
}

// ---------------------------------------------------------------------------------------
// Each conversion: a table of argument and expected result (nothing: null).

struct ConversionCase {
  const char* name;
  Export function;
  std::string argument;
  // nullopt stands for a null result.
  std::optional<std::string> expected;
};

void PrintTo(const ConversionCase& conversion, std::ostream* out) { *out << conversion.name; }

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, GivesExpectedResult) {
  // Comparing optionals checks null and text results in one expectation.
  EXPECT_EQ(call(GetParam().function, GetParam().argument), GetParam().expected);
}

// For example, depth 3 gives "[[[]]]".
std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// A Data message whose skipped member "x" holds `depth` arrays: 2 + depth open at once.
std::string data_with_skipped_arrays(std::size_t depth) {
  // The outer object and the Data object add two levels. Depth 125 gives 127 open at once, which
  // is accepted; 126 gives 128, which is refused.
  return R"({"Data":{"schema_label":null,"records":[],"x":)" + nested_arrays(depth) + "}}";
}

constexpr std::string_view kCallJson =
    R"({"Call":{"function_name":"add","arguments":[["a","1"],["b","2"]]}})";

// Pins the edges: serialize allows only space, tab, CR and LF around its one message. Escaped NULs
// are refused in both directions, while other control characters pass through raw. Depth is
// refused from 128 open containers on.
const ConversionCase kConversions[] = {
    // tarvik_parse: always an array, null for any reader error.
    {"parse_empty_text", tarvik_parse, "", "[]"},
    {"parse_blank_and_prose_lines", tarvik_parse, "\n  \nsome prose\n", "[]"},
    {"parse_one_message_is_an_array", tarvik_parse, "[CALL]\n[add]\na:1\nb:2\n",
     "[" + std::string(kCallJson) + "]"},
    {"parse_two_messages", tarvik_parse, "[CALL]\n[add]\n\n[DATA]\n",
     R"([{"Call":{"function_name":"add","arguments":[]}},{"Data":{"schema_label":null,"records":[]}}])"},
    {"parse_every_kind", tarvik_parse, std::string(kAllKinds), std::string(kAllKindsJson)},
    {"parse_error_in_first_block", tarvik_parse, "[CALL]\n", std::nullopt},
    {"parse_error_after_good_blocks", tarvik_parse, "[CALL]\n[f]\n\n[DATA]\n1\n\n[RESULT]\n",
     std::nullopt},
    // tarvik_serialize: exactly one message, JSON whitespace around it.
    {"serialize_call", tarvik_serialize, std::string(kCallJson), "[CALL]\n[add]\na:1\nb:2\n"},
    {"serialize_whitespace_around", tarvik_serialize, " \t\r\n" + std::string(kCallJson) + " \t\r\n",
     "[CALL]\n[add]\na:1\nb:2\n"},
    {"serialize_array_of_one", tarvik_serialize, "[" + std::string(kCallJson) + "]",
     std::nullopt},
    {"serialize_trailing_letter", tarvik_serialize, std::string(kCallJson) + "x", std::nullopt},
    {"serialize_trailing_comma", tarvik_serialize, std::string(kCallJson) + ",", std::nullopt},
    {"serialize_trailing_form_feed", tarvik_serialize, std::string(kCallJson) + "\f",
     std::nullopt},
    {"serialize_trailing_no_break_space", tarvik_serialize, std::string(kCallJson) + "\xC2\xA0",
     std::nullopt},
    {"serialize_second_message", tarvik_serialize, std::string(kCallJson) + std::string(kCallJson),
     std::nullopt},
    {"serialize_empty_text", tarvik_serialize, "", std::nullopt},
    {"serialize_kind_without_block", tarvik_serialize, R"("Call")", std::nullopt},
    {"serialize_missing_key", tarvik_serialize, R"({"Call":{"arguments":[]}})", std::nullopt},
    {"serialize_control_character", tarvik_serialize,
     R"({"Call":{"function_name":"f","arguments":[["k","a\u0001b"]]}})",
     "[CALL]\n[f]\nk:a\x01" "b\n"},
    {"serialize_nul_character", tarvik_serialize,
     R"({"Call":{"function_name":"f","arguments":[["k","a\u0000b"]]}})", std::nullopt},
    {"serialize_127_open", tarvik_serialize, data_with_skipped_arrays(125), "[DATA]\n"},
    {"serialize_128_open", tarvik_serialize, data_with_skipped_arrays(126), std::nullopt},
    {"serialize_million_open", tarvik_serialize, data_with_skipped_arrays(1'000'000),
     std::nullopt},
    // tarvik_to_json: "{}" when nothing shows, compact with sorted keys, null on reader errors.
    {"to_json_empty_text", tarvik_to_json, "", "{}"},
    {"to_json_prose_only", tarvik_to_json, "just prose\n", "{}"},
    {"to_json_schema_only", tarvik_to_json, "[SCHEMA:User]\nID:int|name:str\n", "{}"},
    {"to_json_call", tarvik_to_json, "[CALL]\n[add]\na:1\nb:x y\n",
     R"({"call":{"arguments":{"a":"1","b":"x y"},"function":"add"}})"},
    {"to_json_typed_cells", tarvik_to_json,
     "[SCHEMA:User]\nid:int|name:str|score:float|tags:any\n[DATA]\n"
     "1|Ann|9.5|[\"a\"]\n2|Bob|n/a|x\n",
     R"({"User":[{"id":1,"name":"Ann","score":9.5,"tags":["a"]},)"
     R"({"id":2,"name":"Bob","score":"n/a","tags":"x"}]})"},
    {"to_json_error_after_good_blocks", tarvik_to_json, "[CALL]\n[f]\n\n[CALL]\nnot a name\n",
     std::nullopt},
    // tarvik_from_json: every message followed by an empty line; "" is a result, not null.
    {"from_json_empty_array", tarvik_from_json, "[]", ""},
    {"from_json_number", tarvik_from_json, "7", ""},
    {"from_json_plain_object", tarvik_from_json, R"({"user":{"name":"Ann"}})", ""},
    {"from_json_call_without_arguments", tarvik_from_json, R"({"call":{"function":"f"}})",
     "[CALL]\n[f]\n\n"},
    {"from_json_two_messages", tarvik_from_json, R"({"users":[{"name":"Ann"},{"name":"Bob"}]})",
     "[SCHEMA:users]\nID:int|name:str\n\n[DATA]\n1|Ann\n2|Bob\n\n"},
    {"from_json_whitespace_around", tarvik_from_json, " \n" R"({"call":{"function":"f"}})" "\r\n\t ",
     "[CALL]\n[f]\n\n"},
    {"from_json_empty_text", tarvik_from_json, "", std::nullopt},
    {"from_json_not_json", tarvik_from_json, "[CALL]\n[f]\n", std::nullopt},
    {"from_json_trailing_character", tarvik_from_json, R"({"call":{"function":"f"}}x)",
     std::nullopt},
    {"from_json_nul_character", tarvik_from_json, R"({"call":{"function":"f\u0000"}})",
     std::nullopt},
    {"from_json_nul_in_argument", tarvik_from_json,
     R"({"call":{"function":"f","arguments":{"k":"\u0000"}}})", std::nullopt},
    {"from_json_128_open", tarvik_from_json, nested_arrays(128), std::nullopt},
    {"from_json_million_open", tarvik_from_json, nested_arrays(1'000'000), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Ffi, ConversionTest, ::testing::ValuesIn(kConversions),
                         case_name<ConversionCase>);

// Together with from_json_128_open, this puts the limit at exactly 127 open arrays.
TEST(FfiConversion, DeepestAllowedDocumentIsRead) {
  EXPECT_NE(call(tarvik_from_json, nested_arrays(127)), std::nullopt);
}

TEST(FfiConversion, EachParsedElementSerializesBackToTheSameMessages) {
  const auto array = call(tarvik_parse, std::string(kAllKinds));
  ASSERT_TRUE(array.has_value());
  // The array that tarvik_parse gives is not itself a message for tarvik_serialize.
  EXPECT_EQ(call(tarvik_serialize, *array), std::nullopt) << "the whole array is not a message";

  const auto elements = array_elements(*array);
  // Five elements, one per block of kAllKinds, to match kAllKindsJson.
  ASSERT_EQ(elements.size(), 5u);
  std::string notation;
  for (const auto& element : elements) {
    const auto text = call(tarvik_serialize, element);
    ASSERT_TRUE(text.has_value()) << element;
    // Each message's notation is joined onto the last with nothing added.
    notation += *text;
  }
  // Reading the joined notation must give the same array back, so each block kind survives both
  // directions.
  EXPECT_EQ(call(tarvik_parse, notation), array);
}

// ---------------------------------------------------------------------------------------
// Threads: every converting export at once, results as on one thread.

struct Request {
  Export function;
  std::string argument;
};

std::vector<Request> mixed_requests() {
  // 2000 records give a larger input next to the short ones.
  std::string many_records = "[SCHEMA:item]\nid:int|name:str|price:float\n[DATA]\n";
  for (int i = 0; i < 2000; ++i) {
    many_records += std::to_string(i) + "|item " + std::to_string(i) + "|" + std::to_string(i) +
                    ".25\n";
  }
  // Includes inputs that fail ("[CALL]\n" and "[1,"), so null results are compared under threads
  // too.
  std::vector<Request> requests = {
      {tarvik_parse, std::string(kAllKinds)},
      {tarvik_parse, many_records},
      {tarvik_parse, "[CALL]\n"},
      {tarvik_to_json, std::string(kAllKinds)},
      {tarvik_to_json, many_records},
      {tarvik_from_json, R"({"users":[{"name":"Ann","pets":[{"kind":"cat"}]},{"name":"Bob"}]})"},
      {tarvik_from_json, R"({"call":{"function":"f","arguments":{"a":1}}})"},
      {tarvik_from_json, "[1,"},
  };
  // Adds one serialize request per element of kAllKindsJson, making 13 requests in all.
  for (const auto& element : array_elements(kAllKindsJson)) {
    requests.push_back({tarvik_serialize, element});
  }
  return requests;
}

TEST(FfiConcurrency, ThreadsGetTheSingleThreadedResults) {
  const std::vector<Request> requests = mixed_requests();
  std::vector<std::optional<std::string>> expected;
  // The expected results are taken on this thread alone, before any other thread starts.
  for (const auto& request : requests) expected.push_back(call(request.function, request.argument));

  constexpr std::size_t kThreads = 4;
  constexpr std::size_t kRounds = 10;
  // Each thread keeps its raw results; this thread compares and frees them, so every string
  // is released on another thread than the one that got it.
  std::vector<std::vector<std::pair<std::size_t, char*>>> results(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // Each thread writes only its own results vector and only reads requests, so the threads need
    // no lock.
    threads.emplace_back([&requests, &mine = results[t], t] {
      for (std::size_t round = 0; round < kRounds; ++round) {
        for (std::size_t k = 0; k < requests.size(); ++k) {
          // With 13 requests, thread 1 in round 0 starts at request 1 and thread 2 at request 2,
          // so different exports run at the same moment.
          const std::size_t i = (k + t + round) % requests.size();  // threads out of step
          // The raw pointer stays unowned until after the join.
          mine.emplace_back(i, requests[i].function(requests[i].argument.c_str()));
        }
      }
    });
  }
  // Every thread must finish before its results are read on this thread.
  for (auto& thread : threads) thread.join();

  for (const auto& mine : results) {
    for (const auto& [i, raw] : mine) {
      // Ownership is taken before comparing, so each string is freed here even when the comparison
      // fails.
      const OwnedString result(raw);
      const std::optional<std::string> got =
          result ? std::optional<std::string>(result.get()) : std::nullopt;
      EXPECT_EQ(got, expected[i]) << "request " << i;
    }
  }
}

// ---------------------------------------------------------------------------------------
// The library file and the header as other programs use them.

TEST(FfiLibrary, ExportsExactlyTheFiveFunctions) {
  int status = 0;
  // nm lists the dynamic symbols the library defines.
  const std::string listing =
      run_command(std::string("nm -D --defined-only '") + TARVIK_SHARED_LIBRARY + "'", status);
  ASSERT_EQ(status, 0) << "nm failed";
  std::set<std::string> names;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    // The name is the last field of the line. A line with no space gives npos, and npos plus 1
    // wraps to 0, which keeps the whole line.
    names.insert(line.substr(line.find_last_of(' ') + 1));
  }
  const std::set<std::string> exports = {"tarvik_parse", "tarvik_serialize", "tarvik_to_json",
                                         "tarvik_from_json", "tarvik_free_string"};
  // Comparing sets fails on any extra symbol as well as any missing one.
  EXPECT_EQ(names, exports);
}

struct CompileCase {
  const char* name;
  const char* language;
};

// The header and the example must build as strict C89 up to C++20. -Wstrict-prototypes and
// -Wold-style-definition catch empty parameter lists.
const CompileCase kLanguages[] = {
    {"c89", "-x c -std=c89 -Wstrict-prototypes -Wold-style-definition"},
    {"c99", "-x c -std=c99"},
    {"c11", "-x c -std=c11"},
    {"cxx98", "-x c++ -std=c++98"},
    {"cxx20", "-x c++ -std=c++20"},
};

void PrintTo(const CompileCase& compile_case, std::ostream* out) { *out << compile_case.name; }

class QuickStartTest : public ::testing::TestWithParam<CompileCase> {};

// Builds examples/c/quickstart.c against the public header and the library file with the
// C compiler, strictly, and runs it.
TEST_P(QuickStartTest, CompilesAndPrintsTheParsedText) {
  // The program is named by language and process id under the googletest temporary directory, so
  // concurrent runs do not overwrite each other.
  const std::filesystem::path library(TARVIK_SHARED_LIBRARY);
  const std::filesystem::path program =
      std::filesystem::path(::testing::TempDir()) /
      ("tarvik_quickstart_" + std::string(GetParam().name) + "_" + std::to_string(getpid()));
  // "-x none" ends the language forced by -x, so the library is linked as a library. The rpath
  // lets the program find the library when it runs. TARVIK_PUBLIC_INCLUDE is joined as a string
  // literal, so it must be one.
  const std::string compile = std::string(TARVIK_C_COMPILER) + " " + GetParam().language +
                              " -pedantic-errors -Wall -Wextra -Werror " +
                              TARVIK_C_SANITIZE_FLAGS + " -I'" TARVIK_PUBLIC_INCLUDE "' '" +
                              TARVIK_C_EXAMPLES + "/quickstart.c' -x none '" + library.string() +
                              "' -Wl,-rpath,'" + library.parent_path().string() + "' -o '" +
                              program.string() + "' 2>&1";
  int status = 0;
  const std::string diagnostics = run_command(compile, status);
  // A failed build reports the full command and the compiler's output.
  ASSERT_EQ(status, 0) << compile << "\n" << diagnostics;

  const std::string output = run_command("'" + program.string() + "'", status);
  // The program is removed before the checks, whichever way they turn out.
  std::filesystem::remove(program);
  EXPECT_EQ(status, 0);
  // The expected output is the example's parsed message and a newline.
  EXPECT_EQ(output,
            R"([{"Call":{"function_name":"get_weather","arguments":[["city","Paris"]]}}])"
            "\n");
}

INSTANTIATE_TEST_SUITE_P(Ffi, QuickStartTest, ::testing::ValuesIn(kLanguages),
                         case_name<CompileCase>);

// ---------------------------------------------------------------------------------------
// An internal fault ends the process with a line on stderr; nothing unwinds to the caller.

#if !defined(__SANITIZE_ADDRESS__)
// Caps the address space at what the process uses now plus `extra` bytes.
void limit_address_space(std::size_t extra) {
  // The first field of statm is the process's total virtual size in pages.
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  const auto used = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // The soft and hard limits are the same, so the process cannot raise its cap again; setrlimit's
  // result is not checked.
  const rlimit limit{used + extra, used + extra};
  setrlimit(RLIMIT_AS, &limit);
}
#endif

TEST(FfiFaultDeathTest, OutOfMemoryAbortsWithADiagnostic) {
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer the address-space cap cannot be applied.
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap allows";
#else
  // 16 MB of records become 34 MB of JSON text; 16 MB more is not enough.
  std::string text = "[DATA]\n";
  // 1,000,000 lines of 16 bytes make the 16 MB of records.
  for (int i = 0; i < 1'000'000; ++i) text += "a|b|c|d|e|f|g|h\n";
  // EXPECT_EXIT runs the block in a child process, so the cap limits only the child. An exit(0)
  // after a successful parse would fail the test, since only SIGABRT with that stderr text counts.
  EXPECT_EXIT(
      {
        limit_address_space(16u << 20);
        char* result = tarvik_parse(text.c_str());
        tarvik_free_string(result);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGABRT), "tarvik: internal fault in tarvik_parse: out of memory");
#endif
}

// ---------------------------------------------------------------------------------------
// The UTF-8 check itself, against a decoder written the other way round: decode the code
// point first, then refuse what is overlong, a surrogate or too large.

std::size_t reference_sequence_length(std::string_view bytes, std::size_t i) {
  // Gives the length of a valid sequence starting at i, or 0 for any fault.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned lead = byte(i);
  std::size_t length = 0;
  unsigned code_point = 0;
  // ASCII is one byte.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    // Continuation bytes 0x80 to 0xBF and bytes 0xF8 to 0xFF cannot start a sequence.
    return 0;
  }
  // A sequence that would run past the end is refused before its bytes are read.
  if (i + length > bytes.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Six payload bits per continuation byte. For E0 80 AF this gives 0x2F.
    code_point = (code_point << 6) | (byte(i + k) & 0x3F);
  }
  // This is the smallest code point that needs each length. 0x2F is below 0x800, so a three-byte
  // form of it is overlong.
  static constexpr unsigned kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code_point < kSmallest[length]) return 0;
  // Code points from 0xD800 to 0xDFFF are surrogates and are never valid in UTF-8.
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  // F4 90 80 80 decodes to 0x110000 and is refused. Leads F5 to F7 pass the mask above and are
  // refused only here.
  if (code_point > 0x10FFFF) return 0;
  return length;
}

bool reference_is_valid(std::string_view bytes) {
  // Empty text has no sequences, so it is valid.
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = reference_sequence_length(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Checks one text in an exact-size buffer, so a sanitizer sees any read past its end.
::testing::AssertionResult same_verdict(const std::string& text) {
  // The heap buffer holds exactly the text with no terminator, so a read one byte past the end is
  // outside the allocation.
  const std::unique_ptr<char[]> exact(new char[text.size()]);
  std::copy(text.begin(), text.end(), exact.get());
  const std::string_view view(exact.get(), text.size());
  const bool valid = tarvik::is_valid_utf8(view);
  if (valid == reference_is_valid(view)) return ::testing::AssertionSuccess();
  // The failure shows the text and the verdict of is_valid_utf8, which the reference contradicts.
  return ::testing::AssertionFailure()
         << ::testing::PrintToString(text) << (valid ? " accepted" : " refused");
}

// All 65,536 two-byte texts.
TEST(Utf8Validation, AgreesOnEveryTwoByteText) {
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      ASSERT_TRUE(same_verdict({static_cast<char>(a), static_cast<char>(b)}));
    }
  }
}

// 64 leads from 0xC0 up, each with all 65,536 pairs after it: 4,194,304 texts.
TEST(Utf8Validation, AgreesOnEveryThreeByteTextWithAMultiByteLead) {
  for (unsigned a = 0xC0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      for (unsigned c = 0; c < 256; ++c) {
        ASSERT_TRUE(
            same_verdict({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)}));
      }
    }
  }
}

TEST(Utf8Validation, AgreesOnFourByteTextsAroundTheContinuationEdges) {
  // The values sit at the edges where a byte's meaning changes: ASCII to continuation, the
  // 0x8F/0x90 and 0x9F/0xA0 borders, and continuation to lead.
  const unsigned edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
  // 16 leads × 256 × 11 × 11 gives 495,616 texts.
  for (unsigned a = 0xF0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      for (unsigned c : edges) {
        for (unsigned d : edges) {
          ASSERT_TRUE(same_verdict({static_cast<char>(a), static_cast<char>(b),
                                    static_cast<char>(c), static_cast<char>(d)}));
        }
      }
    }
  }
}

TEST(Utf8Validation, FindsAFaultAtEveryOffsetOfTheAsciiFastPath) {
  for (std::size_t size = 0; size <= 40; ++size) {
    for (std::size_t at = 0; at < size; ++at) {
      // For each size up to 40 and each offset, a fault is placed in a run of 'a'. Sizes of 0 and
      // 1 give few or no offsets.
      std::string text(size, 'a');
      text[at] = '\x80';
      ASSERT_TRUE(same_verdict(text));
      if (at + 1 < size) {
        // Two bytes are replaced by two, so the size stays the same and the text is valid at that
        // offset.
        text.replace(at, 2, "\xC3\xA9");
        ASSERT_TRUE(same_verdict(text));
      }
      text = std::string(size, 'a');
      // At the last offset the lead is cut short by the end of the text; elsewhere it is cut short
      // by an 'a'.
      text[at] = '\xE2';  // a lead byte cut short by the end of the text or by ASCII
      ASSERT_TRUE(same_verdict(text));
    }
  }
  // An empty view is valid.
  EXPECT_TRUE(tarvik::is_valid_utf8(std::string_view()));
  // A three-byte sequence after 40 ASCII bytes is refused when its last byte is missing and
  // accepted when it ends exactly at the end of the text.
  EXPECT_FALSE(tarvik::is_valid_utf8(std::string(40, 'a') + "\xE2\x82"));
  EXPECT_TRUE(tarvik::is_valid_utf8(std::string(40, 'a') + "\xE2\x82\xAC"));
}

}  // namespace
