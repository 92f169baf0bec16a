// The reader as a whole: read_messages on small inputs (tables), the multi-block inputs under
// tests/data/notation, the state carried between blocks, large inputs and arbitrary bytes.
#include "parser/parser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "message_printer.h"
#include "reader_support.h"

namespace tarvik {
namespace {

using test_support::read_exact;
using test_support::with_crlf;

// Shared type values for the expected messages; each case compares whole messages with ==, so
// these must equal what the reader builds for int, str, float and any.
const DslType kInt = dsl::Int{};
const DslType kStr = dsl::Str{};
const DslType kFloat = dsl::Float{};
const DslType kAny = dsl::Any{};
// Builds a reference type with label and field kept exactly as given; schema_type_words expects "@
// a . b " at the end of a line to become label " a " and field " b", the trailing space going with
// the line end.
DslType ref(std::string label, std::string field) {
  return dsl::Reference{std::move(label), std::move(field)};
}

using Fields = std::vector<SchemaField>;
using Params = std::vector<FunctionParam>;
using Records = std::vector<Record>;
using Arguments = std::vector<std::pair<std::string, std::string>>;

// Every expected schema carries 0 as its first member, so a read schema compares equal only when
// it holds 0 there too.
AgentMessage schema(std::string label, Fields fields) {
  return SchemaBlock{0, std::move(label), std::move(fields)};
}
// The label is kNone for data read while no schema is current, and otherwise the label of the
// latest schema, as data_checked_against_latest_schema shows with a and then b.
AgentMessage data(std::optional<std::string> label, Records records) {
  return DataBlock{std::move(label), std::move(records)};
}
AgentMessage functions(std::vector<FunctionDef> defs) { return FunctionsBlock{std::move(defs)}; }
// Arguments are an ordered list of pairs rather than a map, so order and repeated keys count:
// call_arguments_kept_verbatim expects city twice, in the order written.
AgentMessage call(std::string name, Arguments arguments) {
  return CallBlock{std::move(name), std::move(arguments)};
}
// message stays kNone when no line follows [ERROR:str], when the next line is blank or when it is
// a header; status and message are independent, as result_success_with_message pairs SUCCESS with
// a message.
AgentMessage result(Params columns, Records records, ResultStatus status,
                    std::optional<std::string> message) {
  return ResultBlock{std::move(columns), std::move(records), status, std::move(message)};
}
// The defaults give an empty description and no parameters, which is what the empty_function text
// in read_cases reads as.
FunctionDef function(std::string name, std::string description = "", Params inputs = {},
                     Params outputs = {}) {
  return FunctionDef{std::move(name), std::move(description), std::move(inputs),
                     std::move(outputs)};
}
// Short names keep the expected values in the tables readable.
constexpr ResultStatus kSuccess = ResultStatus::Success;
constexpr ResultStatus kError = ResultStatus::Error;
constexpr std::nullopt_t kNone = std::nullopt;

// ---------------------------------------------------------------------------------------------
// Inputs that read, with the messages they give. Each is read with LF and with CRLF line ends.

struct ReadCase {
  // Becomes the test name through the generator in INSTANTIATE_TEST_SUITE_P, so it must be unique
  // and made only of letters, digits and underscores.
  const char* name;
  // Input fed to the reader; it may hold any bytes, including multi-byte sequences written as
  // escapes.
  std::string text;
  // Messages in order; an empty list means the input yields no message at all.
  std::vector<AgentMessage> expected;
};

// Built fresh on each call; gtest calls it when the suite is instantiated, and every case feeds
// both tests of ReaderTest.
std::vector<ReadCase> read_cases() {
  // The three lines each function needs after its name line, all empty; cases splice it in after
  // each name.
  const char* empty_function = "DESC[]\nIN[]\nOUT[]\n";
  // The worked example traces the whole path: _ in the boss column reads as an empty value, the
  // data block takes the label users from the schema before it, the star in IN[id:int*] sets the
  // parameter's third member to true, and the input ends right after [ERROR:str], so the message
  // stays absent. The other groups pin exact-case headers matched after trimming, label and name
  // forms, stars and white space stripped around type words, and where each kind of block ends.
  return {
      // The worked example: 22 lines, five blocks.
      {"worked_example",
       "[SCHEMA:users]\nid:int|name:str|boss:@users.id\n\n[DATA]\n1|Alice|_\n2|Bob|1\n\n"
       "[FUNCTIONS]\n[get_user]\nDESC[Look up a user]\nIN[id:int*]\nOUT[name:str]\n\n"
       "[CALL]\n[get_user]\nid:2\n[RESULT]\n[name:str]\nBob\n[STATUS:str]\nSUCCESS\n[ERROR:str]",
       {schema("users", {{"id", kInt}, {"name", kStr}, {"boss", ref("users", "id")}}),
        data("users", {{"1", "Alice", ""}, {"2", "Bob", "1"}}),
        functions({function("get_user", "Look up a user", {{"id", kInt, true}},
                            {{"name", kStr, false}})}),
        call("get_user", {{"id", "2"}}),
        result({{"name", kStr, false}}, {{"Bob"}}, kSuccess, kNone)}},

      // Main loop: what opens a block and what is passed over.
      {"empty_input", "", {}},
      {"blank_lines_only", "\n \n\t\n\r\n\xE3\x80\x80\n", {}},
      {"text_outside_blocks_ignored",
       "hello\n[data]\n[DATA] x\n[Data]\n[SCHEMA]\n[SCHEMA users]\n[CALL] \xE2\x80\x8B\n",
       {}},
      {"headers_recognised_after_trimming", "  [DATA]\t\n1\n\xC2\xA0[CALL]\xE3\x80\x80\n[f]\n",
       {data(kNone, {{"1"}}), call("f", {})}},
      {"header_with_next_line_at_line_ends", "\xC2\x85[DATA]\xC2\x85\n1\n",
       {data(kNone, {{"1"}})}},
      {"data_header_last_line", "[DATA]", {data(kNone, {})}},
      {"functions_header_last_line", "[FUNCTIONS]\n", {functions({})}},

      // Schema blocks.
      {"schema_labels",
       "[SCHEMA: users ]\na:int\n[SCHEMA:]\na:int\n[SCHEMA:users\na:int\n[SCHEMA:users]]\na:int\n"
       "[SCHEMA:[SCHEMA:x]\na:int\n[SCHEMA:SCHEMA:x]\na:int\n",
       {schema(" users ", {{"a", kInt}}), schema("", {{"a", kInt}}),
        schema("users", {{"a", kInt}}), schema("users", {{"a", kInt}}),
        schema("x", {{"a", kInt}}), schema("SCHEMA:x", {{"a", kInt}})}},
      {"schema_type_words",
       "[SCHEMA:t]\na:int|b:str|c:float|d:any|e:@t.a| f :**int**|g: str |h:*any|"
       "i:@users.id*|j:@.|k:@ a . b \n",
       {schema("t", {{"a", kInt},
                     {"b", kStr},
                     {"c", kFloat},
                     {"d", kAny},
                     {"e", ref("t", "a")},
                     {" f ", kInt},
                     {"g", kStr},
                     {"h", kAny},
                     {"i", ref("users", "id")},
                     {"j", ref("", "")},
                     {"k", ref(" a ", " b")}})}},
      {"schema_with_empty_names", "[SCHEMA:e]\n:int|:str\n", {schema("e", {{"", kInt}, {"", kStr}})}},

      // Data blocks.
      {"data_values_trimmed",
       "[DATA]\n 1 | _ |a b| \xC2\xA0x\xE3\x80\x80|\n__|_x| a\xC2\xA0\x62 \n",
       {data(kNone, {{"1", "", "a b", "x", ""}, {"__", "_x", "a\xC2\xA0" "b"}})}},
      {"data_without_schema_mixed_widths", "[DATA]\n1\n1|2|3\n|\n",
       {data(kNone, {{"1"}, {"1", "2", "3"}, {"", ""}})}},
      {"data_checked_against_schema",
       "[SCHEMA:u]\nid:int|name:str\n[DATA]\n1|\nabc|x\n",
       {schema("u", {{"id", kInt}, {"name", kStr}}), data("u", {{"1", ""}, {"abc", "x"}})}},
      {"data_schema_carries_across_blocks",
       "[SCHEMA:u]\nid:int\n[CALL]\n[f]\n[FUNCTIONS]\n[DATA]\n7\n",
       {schema("u", {{"id", kInt}}), call("f", {}), functions({}), data("u", {{"7"}})}},
      {"data_checked_against_latest_schema",
       "[SCHEMA:a]\nx:int\n[DATA]\n1\n[SCHEMA:b]\nx:int|y:int\n[DATA]\n1|2\n",
       {schema("a", {{"x", kInt}}), data("a", {{"1"}}), schema("b", {{"x", kInt}, {"y", kInt}}),
        data("b", {{"1", "2"}})}},
      {"data_ends_at_blank_line", "[DATA]\n1\n\n2\n", {data(kNone, {{"1"}})}},
      {"data_ends_at_white_space_line", "[DATA]\n1\n \xE2\x80\xA8\t\n2\n", {data(kNone, {{"1"}})}},
      {"data_ends_at_bracket_line", "[DATA]\n1\n[note]\n2\n", {data(kNone, {{"1"}})}},
      {"data_ends_at_header", "[DATA]\n[DATA]\n1\n", {data(kNone, {}), data(kNone, {{"1"}})}},
      {"data_ends_at_end_of_input", "[DATA]\n1\n2", {data(kNone, {{"1"}, {"2"}})}},

      // Functions blocks.
      {"functions_full",
       "[FUNCTIONS]\n[get_weather]\nDESC[Current weather for a city]\nIN[city:str*|days:int]\n"
       "OUT[temp:float|sky:str]\n",
       {functions({function("get_weather", "Current weather for a city",
                            {{"city", kStr, true}, {"days", kInt, false}},
                            {{"temp", kFloat, false}, {"sky", kStr, false}})})}},
      {"functions_names",
       std::string("[FUNCTIONS]\n[[get_weather]]\n") + empty_function + "[ get weather ]\n" +
           empty_function + "[]\n" + empty_function + "[DATA_LOADER]\n" + empty_function +
           "[CALLBACK]\n" + empty_function,
       {functions({function("get_weather"), function(" get weather "), function(""),
                   function("DATA_LOADER"), function("CALLBACK")})}},
      {"functions_descriptions",
       "[FUNCTIONS]\n[a]\nDESC[a]b]\nIN[]\nOUT[]\n[b]\nDESC[[x]]\nIN[]\nOUT[]\n"
       "[c]\n DESC[ spaced ] \nIN[]\nOUT[]\n",
       {functions({function("a", "a]b"), function("b", "[x]"), function("c", " spaced ")})}},
      {"functions_parameters",
       "[FUNCTIONS]\n[f]\nDESC[]\nIN[city: str*]\nOUT[city:str* |days:int]\n"
       "[g]\nDESC[]\nIN[ city :str]\nOUT[]]]\n[h]\nDESC[]\nIN[IN[a:int]\nOUT[b:@u.id*]\n",
       {functions({function("f", "", {{"city", kStr, true}},
                            {{"city", kStr, false}, {"days", kInt, false}}),
                   function("g", "", {{" city ", kStr, false}}, {}),
                   function("h", "", {{"a", kInt, false}}, {{"b", ref("u", "id"), true}})})}},
      {"functions_unclosed_parameter_lines", "[FUNCTIONS]\n[f]\nDESC[]\nIN[a:int\nOUT[b:str*\n",
       {functions({function("f", "", {{"a", kInt, false}}, {{"b", kStr, true}})})}},
      {"functions_blank_lines_between_functions_skipped",
       std::string("[FUNCTIONS]\n\n[a]\n") + empty_function + "\n \n[b]\n" + empty_function + "\n",
       {functions({function("a"), function("b")})}},
      {"functions_end_at_schema_prefix",
       std::string("[FUNCTIONS]\n[a]\n") + empty_function + "[SCHEMAS]\nDESC[x]\nIN[]\nOUT[]\n",
       {functions({function("a")})}},
      {"functions_end_at_unbracketed_line",
       std::string("[FUNCTIONS]\n[a]\n") + empty_function + "note\n[b]\n" + empty_function,
       {functions({function("a")})}},
      {"functions_end_at_half_bracketed_line",
       std::string("[FUNCTIONS]\n[a\n") + empty_function + "[b]\n",
       {functions({})}},
      {"functions_end_at_each_header",
       std::string("[FUNCTIONS]\n[a]\n") + empty_function + "[DATA]\n[FUNCTIONS]\n[CALL]\n[c]\n" +
           "[FUNCTIONS]\n[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n[FUNCTIONS]\n[FUNCTIONS]\n" +
           "[SCHEMA:s]\nx:int\n",
       {functions({function("a")}), data(kNone, {}), functions({}), call("c", {}), functions({}),
        result({}, {}, kError, kNone), functions({}), functions({}), schema("s", {{"x", kInt}})}},

      // Call blocks.
      {"call_without_arguments", "[CALL]\n[get_weather]", {call("get_weather", {})}},
      {"call_arguments_kept_verbatim",
       "[CALL]\n[[get_weather]]\ncity: Paris\ntime:12:30\n:x\nk:\n  key :  value \t\ncity:Oslo\n",
       {call("get_weather", {{"city", " Paris"},
                             {"time", "12:30"},
                             {"", "x"},
                             {"k", ""},
                             {"key ", "  value"},
                             {"city", "Oslo"}})}},
      {"call_name_spaces_kept", "[CALL]\n [ get it ] \n", {call(" get it ", {})}},
      {"call_ends_at_blank_line", "[CALL]\n[f]\na:1\n\nb:2\n", {call("f", {{"a", "1"}})}},
      {"call_ends_at_bracket_line", "[CALL]\n[f]\na:1\n[note]\nb:2\n", {call("f", {{"a", "1"}})}},
      {"call_ends_at_header", "[CALL]\n[f]\na:1\n[DATA]\n", {call("f", {{"a", "1"}}), data(kNone, {})}},

      // Result blocks.
      {"result_minimal", "[RESULT]\n[]\n[STATUS:str]\nSUCCESS\n[ERROR:str]",
       {result({}, {}, kSuccess, kNone)}},
      {"result_header_forms",
       "[RESULT]\nnone\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"
       "[RESULT]\n\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"
       "[RESULT]\n[temp:float*]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"
       "[RESULT]\n[[a:int|b:@u.id]]\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"
       "[RESULT]\nx:str\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
       {result({}, {}, kSuccess, kNone), result({}, {}, kSuccess, kNone),
        result({{"temp", kFloat, false}}, {}, kSuccess, kNone),
        result({{"a", kInt, false}, {"b", ref("u", "id"), false}}, {}, kSuccess, kNone),
        result({{"x", kStr, false}}, {}, kSuccess, kNone)}},
      {"result_records_with_blank_lines_and_mixed_widths",
       "[RESULT]\n[a:int|b:str]\n1|x\n\n \n2\n _ |3|4\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n",
       {result({{"a", kInt, false}, {"b", kStr, false}}, {{"1", "x"}, {"2"}, {"", "3", "4"}},
               kSuccess, kNone)}},
      {"result_error_message_one_line_only",
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n  city not found \xE2\x80\xA8\nmore text\n",
       {result({}, {}, kError, "city not found")}},
      {"result_error_message_absent_before_header",
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n[CALL]\n[f]\n",
       {result({}, {}, kError, kNone), call("f", {})}},
      {"result_error_message_absent_at_blank_line",
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\n\nnot a message\n",
       {result({}, {}, kError, kNone)}},
      {"result_success_with_message", "[RESULT]\n[]\n[STATUS:str]\n SUCCESS\t\n [ERROR:str] \nfine\n",
       {result({}, {}, kSuccess, "fine")}},

      // Line ends: a lone CR stays in the line and is trimmed at its ends.
      {"lone_cr_trimmed", "[DATA]\r\n1|2\r\r\n3\r \n4\r",
       {data(kNone, {{"1", "2"}, {"3"}, {"4"}})}},
      {"lone_cr_inside_kept", "[DATA]\na\rb|c\n", {data(kNone, {{"a\rb", "c"}})}},
      {"unicode_white_space_at_line_and_value_ends",
       "\xE2\x80\xA8[DATA]\xE2\x80\xA9\n\xE3\x80\x80x\xC2\xA0|\xE2\x80\x80y\xE2\x80\x8A\n"
       "\xE1\x9A\x80z\xE2\x80\xAF|\xE2\x81\x9Fw\x0B\x0C\n",
       {data(kNone, {{"x", "y"}, {"z", "w"}})}},
      {"non_white_space_format_characters_kept",
       "[DATA]\n\xE2\x80\x8Bx\xEF\xBB\xBF|\xE1\xA0\x8Ey\n",
       {data(kNone, {{"\xE2\x80\x8Bx\xEF\xBB\xBF", "\xE1\xA0\x8Ey"}})}},
  };
}

// Each ReadCase runs through both tests below.
class ReaderTest : public ::testing::TestWithParam<ReadCase> {};

// ASSERT_TRUE stops the test on failure before value() is touched, and prints the reader's error
// text.
TEST_P(ReaderTest, ReadsMessages) {
  auto messages = read_exact(GetParam().text);
  ASSERT_TRUE(messages) << messages.error().message();
  EXPECT_EQ(messages.value(), GetParam().expected);
}

// The expected messages are shared with the LF run, so no case may expect a value holding a line
// end; a lone CR inside a value, as in lone_cr_inside_kept, must come through unchanged in this
// run too.
TEST_P(ReaderTest, ReadsTheSameWithCrlf) {
  auto messages = read_exact(with_crlf(GetParam().text));
  ASSERT_TRUE(messages) << messages.error().message();
  EXPECT_EQ(messages.value(), GetParam().expected);
}

// The lambda names each instance after its case, giving names such as
// Reader/ReaderTest.ReadsMessages/worked_example.
INSTANTIATE_TEST_SUITE_P(Reader, ReaderTest, ::testing::ValuesIn(read_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------------------------
// Inputs that fail, with the exact message. Every text the reader can produce appears here.

struct ErrorCase {
  // Test name suffix, under the same naming rules as ReadCase::name.
  const char* name;
  std::string text;
  // The full text from message(), compared exactly, including spaces carried over from the input,
  // such as the two spaces in "Unknown type:  integer".
  std::string message;
};

// Failing inputs, each expected to stop the reader at its first error.
std::vector<ErrorCase> error_cases() {
  // Input that stops just after a function name line; appending lines walks through the DESC, IN,
  // OUT sequence.
  const std::string fn = "[FUNCTIONS]\n[f]\n";
  // Input that stops just after the status header, so the appended text supplies the status and
  // error lines.
  const std::string status = "[RESULT]\n[]\n[STATUS:str]\n";
  // The expected texts show that whole lines are trimmed at their ends but pieces are reported
  // raw: "id: integer|b:str" keeps the leading space of its type, "@a.b.c " loses the trailing
  // one, and "*|b:int" reports an empty type because the stars are stripped first. The EOF group
  // shows which lines must exist: a result needs its status header, status and error header even
  // when its records end with a blank line.
  return {
      // Unexpected End of File, at every line in a fixed position.
      {"eof_after_schema_header", "[SCHEMA:x]", "Unexpected End of File"},
      {"eof_after_function_name", fn, "Unexpected End of File"},
      {"eof_after_desc", fn + "DESC[]\n", "Unexpected End of File"},
      {"eof_after_in", fn + "DESC[]\nIN[]", "Unexpected End of File"},
      {"eof_after_call_header", "[CALL]\n", "Unexpected End of File"},
      {"eof_after_result_header", "[RESULT]", "Unexpected End of File"},
      {"eof_before_status_header", "[RESULT]\n[a:int]\n1\n\n", "Unexpected End of File"},
      {"eof_after_status_header", status, "Unexpected End of File"},
      {"eof_after_status", status + "SUCCESS\n", "Unexpected End of File"},

      // Schema blocks.
      {"schema_blank_definition", "[SCHEMA:x]\n \t\n", "Malformed line: Empty definition line for SCHEMA"},
      {"schema_piece_without_colon", "[SCHEMA:x]\nid int\n",
       "Malformed line: Invalid field definition: id int"},
      {"schema_empty_last_piece", "[SCHEMA:x]\nid:int|\n", "Malformed line: Invalid field definition: "},
      {"schema_piece_reported_raw", "[SCHEMA:x]\nid:int| a b |c:int\n",
       "Malformed line: Invalid field definition:  a b "},
      {"schema_piece_with_two_colons", "[SCHEMA:x]\na:int:str\n",
       "Malformed line: Invalid field definition: a:int:str"},
      {"schema_unknown_type", "[SCHEMA:x]\nid:integer\n", "Unknown type: integer"},
      {"schema_unknown_type_untrimmed", "[SCHEMA:x]\nid: integer|b:str\n", "Unknown type:  integer"},
      {"schema_unknown_type_case", "[SCHEMA:x]\nid:Int\n", "Unknown type: Int"},
      {"schema_empty_type", "[SCHEMA:x]\nid:|b:str\n", "Unknown type: "},
      {"schema_bad_reference", "[SCHEMA:x]\nid:@users\n", "Unknown type: @users"},
      {"schema_reference_two_dots", "[SCHEMA:x]\nid:@a.b.c \n", "Unknown type: @a.b.c"},
      {"schema_lone_at", "[SCHEMA:x]\nid:* @ *\n", "Unknown type: @"},
      {"schema_lone_star", "[SCHEMA:x]\nid:*|b:int\n", "Unknown type: "},

      // Data blocks.
      {"data_wider_than_schema", "[SCHEMA:x]\nid:int|name:str\n[DATA]\n1|Alice|x\n",
       "Schema mismatch: expected 2 fields, found 3"},
      {"data_narrower_than_schema", "[SCHEMA:x]\na:int|b:int|c:int\n[DATA]\n1|2|3\n1\n",
       "Schema mismatch: expected 3 fields, found 1"},

      // Functions blocks.
      {"functions_blank_after_name", fn + "\nDESC[x]\nIN[]\nOUT[]\n",
       "Malformed line: Expected DESC, found: "},
      {"functions_desc_lower_case", fn + "desc[x]\nIN[]\nOUT[]\n",
       "Malformed line: Expected DESC, found: desc[x]"},
      {"functions_desc_space", fn + "  DESC [x]\t\nIN[]\nOUT[]\n",
       "Malformed line: Expected DESC, found: DESC [x]"},
      {"functions_desc_unclosed", fn + "DESC[\nIN[]\nOUT[]\n", "Malformed line: Expected DESC, found: DESC["},
      {"functions_in_missing", fn + "DESC[]\nIN\nOUT[]\n", "Malformed line: Expected IN, found: IN"},
      {"functions_out_missing", fn + "DESC[]\nIN[]\n\nOUT[]\n", "Malformed line: Expected OUT, found: "},
      {"functions_out_wrong", fn + "DESC[]\nIN[]\nOUTPUT[x:int]\n",
       "Malformed line: Expected OUT, found: OUTPUT[x:int]"},
      {"functions_empty_parameter", fn + "DESC[]\nIN[a:int||b:str]\nOUT[]\n",
       "Malformed line: Invalid parameter definition: "},
      {"functions_parameter_two_colons", fn + "DESC[]\nIN[a:int:x]\nOUT[]\n",
       "Malformed line: Invalid parameter definition: a:int:x"},
      {"functions_output_without_colon", fn + "DESC[]\nIN[]\nOUT[a:int| b ]\n",
       "Malformed line: Invalid parameter definition:  b "},
      {"functions_unknown_parameter_type", fn + "DESC[]\nIN[city:string]\nOUT[]\n",
       "Unknown type: string"},

      // Call blocks.
      {"call_name_not_bracketed", "[CALL]\nget_weather\n",
       "Malformed line: Expected [FunctionName], found: get_weather"},
      {"call_name_blank", "[CALL]\n\n[f]\n", "Malformed line: Expected [FunctionName], found: "},
      {"call_name_unclosed", "[CALL]\n  [get weather \xE3\x80\x80\n",
       "Malformed line: Expected [FunctionName], found: [get weather"},
      {"call_argument_without_colon", "[CALL]\n[f]\na:1\ncity\n",
       "Malformed line: Expected KEY:VALUE, found: city"},

      // Result blocks.
      {"result_header_piece_without_colon", "[RESULT]\n[temp:float|sky]\n",
       "Malformed line: Invalid result header: sky"},
      {"result_header_unknown_type", "[RESULT]\n[temp:number]\n", "Unknown type: number"},
      {"result_wrong_status_header", "[RESULT]\n[]\n1\n[STATUS]\nSUCCESS\n",
       "Malformed line: Expected [STATUS:str], found: [STATUS]"},
      {"result_record_beginning_with_bracket", "[RESULT]\n[]\n [x]|y \n[STATUS:str]\n",
       "Malformed line: Expected [STATUS:str], found: [x]|y"},
      {"result_unknown_status", status + "success\n[ERROR:str]\n", "Malformed line: Unknown status: success"},
      {"result_blank_status", status + "\n", "Malformed line: Unknown status: "},
      {"result_wrong_error_header", status + "ERROR\n[ERROR]\n",
       "Malformed line: Expected [ERROR:str], found: [ERROR]"},
      {"result_blank_error_header", status + "ERROR\n\n[ERROR:str]\n",
       "Malformed line: Expected [ERROR:str], found: "},

      // The first error ends the parse, wherever it stands.
      {"error_after_good_blocks", "[DATA]\n1\n\n[CALL]\n[f]\n\n[CALL]\nf\n",
       "Malformed line: Expected [FunctionName], found: f"},
  };
}

// Each ErrorCase runs through both tests below.
class ReaderErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// ASSERT_FALSE stops on an unexpected success and prints the messages that were read instead.
TEST_P(ReaderErrorTest, ReportsFixedMessage) {
  auto messages = read_exact(GetParam().text);
  ASSERT_FALSE(messages) << ::testing::PrintToString(messages.value());
  EXPECT_EQ(messages.error().message(), GetParam().message);
}

// The same fixed text must come back for the CRLF form, so no error detail may include a line end.
TEST_P(ReaderErrorTest, ReportsTheSameWithCrlf) {
  auto messages = read_exact(with_crlf(GetParam().text));
  ASSERT_FALSE(messages) << ::testing::PrintToString(messages.value());
  EXPECT_EQ(messages.error().message(), GetParam().message);
}

// Test names come from the case names, as for ReaderTest.
INSTANTIATE_TEST_SUITE_P(Reader, ReaderErrorTest, ::testing::ValuesIn(error_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// The error value carries its kind and payload, not only its text.
TEST(ReaderErrorValue, CarriesKindAndPayload) {
  // Four values against a two-field schema; schema_mismatch takes the expected count first and the
  // found count second, matching the text "expected 2 fields, found 4".
  auto mismatch = read_exact("[SCHEMA:x]\na:int|b:int\n[DATA]\n1|2|3|4\n");
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error(), ParseError::schema_mismatch(2, 4));

  // The payload keeps the space after the colon but not the one before the line end, since only
  // the line as a whole is trimmed.
  auto unknown = read_exact("[SCHEMA:x]\na: bad \n");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), ParseError::unknown_type(" bad"));

  // For malformed lines, detail holds only the text after the kind's prefix; the error table shows
  // message() putting "Malformed line: " in front of it.
  auto malformed = read_exact("[CALL]\n[f]\nno colon\n");
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().kind, ParseErrorKind::MalformedLine);
  EXPECT_EQ(malformed.error().detail, "Expected KEY:VALUE, found: no colon");
}

// ---------------------------------------------------------------------------------------------
// State carried between blocks by one Parser.

TEST(ReaderState, ParsersDoNotShareTheCurrentSchema) {
  // The schema is state of one Parser object: a second Parser starts with none, so its data is
  // neither checked nor labelled.
  Parser first;
  ASSERT_TRUE(first.read_messages("[SCHEMA:x]\na:int\n"));
  ASSERT_TRUE(first.current_schema());

  Parser second;
  auto messages = second.read_messages("[DATA]\n1|2|3\n");
  ASSERT_TRUE(messages);
  EXPECT_EQ(messages.value(), std::vector<AgentMessage>{data(kNone, {{"1", "2", "3"}})});
  // Three values would be a mismatch against first's one-field schema; here they read freely, and
  // a data block never makes a schema current.
  EXPECT_FALSE(second.current_schema());
}

// A schema replaces the current one only when its whole definition line parses; here b:nope fails
// after a:int has already been read.
TEST(ReaderState, FailedSchemaLeavesThePreviousOneCurrent) {
  Parser parser;
  ASSERT_TRUE(parser.read_messages("[SCHEMA:good]\na:int\n"));
  auto failed = parser.read_messages("[SCHEMA:bad]\na:int|b:nope\n");
  ASSERT_FALSE(failed);
  ASSERT_TRUE(parser.current_schema());
  EXPECT_EQ(parser.current_schema()->label, "good");
  EXPECT_EQ(parser.current_schema()->fields, (Fields{{"a", kInt}}));
}

// The parser keeps its own copy, so callers may change returned messages without affecting later
// data checks.
TEST(ReaderState, CurrentSchemaIsACopyOfTheMessage) {
  Parser parser;
  auto messages = parser.read_messages("[SCHEMA:u]\nid:int\n");
  ASSERT_TRUE(messages);
  // std::get throws bad_variant_access if the first message is not a SchemaBlock, failing the test
  // instead of reading the wrong alternative.
  std::get<SchemaBlock>(messages.value()[0]).label = "changed";
  EXPECT_EQ(parser.current_schema()->label, "u");
}

// ---------------------------------------------------------------------------------------------
// No limits on sizes and counts, and nothing deep enough to recurse.

TEST(ReaderLimits, LongRecordLine) {
  // 200000 one-digit values, each followed by a bar, then "end": 200001 fields on a single line.
  constexpr std::size_t kValues = 200000;
  std::string text = "[DATA]\n";
  // Value i is i % 10, so index 12345 holds 5.
  for (std::size_t i = 0; i < kValues; ++i) text += std::to_string(i % 10) + "|";
  text += "end\n";
  auto messages = read_exact(text);
  ASSERT_TRUE(messages);
  // at(0) throws instead of reading past an empty result.
  const auto& records = std::get<DataBlock>(messages.value().at(0)).records;
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].size(), kValues + 1);
  EXPECT_EQ(records[0][12345], "5");
  EXPECT_EQ(records[0].back(), "end");
}

TEST(ReaderLimits, ManyBlocks) {
  // Each block ends at the next [CALL] header, so 20000 headers give 20000 messages, the last one
  // named f19999.
  constexpr std::size_t kBlocks = 20000;
  std::string text;
  for (std::size_t i = 0; i < kBlocks; ++i) text += "[CALL]\n[f" + std::to_string(i) + "]\nk:v\n";
  auto messages = read_exact(text);
  ASSERT_TRUE(messages);
  ASSERT_EQ(messages.value().size(), kBlocks);
  EXPECT_EQ(messages.value().back(), call("f19999", {{"k", "v"}}));
}

// Runs of 100000 characters: the label line ends with 100000 closing brackets, the type is wrapped
// in stars with spaces before int, and the call name sits inside brackets on both sides. The
// expected messages require every marker to be discarded, leaving s, int and f.
TEST(ReaderLimits, LongRunsOfMarkers) {
  const std::string stars(100000, '*');
  const std::string open(100000, '[');
  const std::string close(100000, ']');
  const std::string spaces(100000, ' ');
  auto messages = read_exact("[SCHEMA:s" + close + "\na:" + stars + spaces + "int" + stars +
                             "\n[CALL]\n" + open + "f" + close + "\n");
  ASSERT_TRUE(messages) << messages.error().message();
  EXPECT_EQ(messages.value(),
            (std::vector<AgentMessage>{schema("s", {{"a", kInt}}), call("f", {})}));
}

// Random bytes built from the notation's markers and from broken UTF-8: the reader must end,
// answer the same way twice, and fail only with one of its own kinds of message.
TEST(ReaderRobustness, ArbitraryBytesEndWithAnAnswer) {
  // 34 atoms; the newline appears twice, so about one pick in 17 ends a line. Besides the
  // notation's markers, several atoms are byte fragments that concatenation can leave as broken
  // UTF-8, and NUL is built with std::string(1, '\0') because a "\0" literal would give an empty
  // string.
  const std::vector<std::string> atoms = {
      "[SCHEMA:", "[DATA]", "[CALL]", "[RESULT]", "[FUNCTIONS]", "[STATUS:str]", "[ERROR:str]",
      "SUCCESS",  "ERROR",  "DESC[",  "IN[",      "OUT[",        "int",          "@a.b",
      "|",        ":",      "*",      "@",        ".",           "[",            "]",
      "\n",       "\n",     "\r",     " ",        "_",           "x",            "\xC2",
      "\xA0",     "\xE2\x80", "\xE3\x80\x80", "\x80", "\xFF",     std::string(1, '\0')};
  // A fixed seed makes the engine's sequence the same on every run; the output of
  // uniform_int_distribution can still differ between standard libraries, so the texts tried
  // depend on the platform.
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::size_t> pick(0, atoms.size() - 1);
  // Between 0 and 60 atoms, both ends included, so the empty text is tried too.
  std::uniform_int_distribution<int> length(0, 60);
  // The four ways a failure message may begin; the last is a whole message, not a prefix.
  const std::vector<std::string> prefixes = {"Unknown type: ", "Malformed line: ",
                                             "Schema mismatch: expected ",
                                             "Unexpected End of File"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = length(rng); n > 0; --n) text += atoms[pick(rng)];
    // Two reads of the same text must agree on success and on the messages or error text they
    // produce.
    auto first = read_exact(text);
    auto second = read_exact(text);
    // ASSERT ends the loop at the first disagreement, before value() or error() is called on the
    // wrong alternative.
    ASSERT_EQ(bool(first), bool(second)) << ::testing::PrintToString(text);
    if (first) {
      EXPECT_EQ(first.value(), second.value()) << ::testing::PrintToString(text);
      continue;
    }
    const std::string message = first.error().message();
    EXPECT_EQ(message, second.error().message());
    bool known = false;
    // One matching prefix is enough.
    for (const std::string& prefix : prefixes) known = known || message.starts_with(prefix);
    EXPECT_TRUE(known) << message << " for " << ::testing::PrintToString(text);
  }
}

// ---------------------------------------------------------------------------------------------
// Multi-block inputs as files: y_NAME.txt reads as the messages in y_NAME.json; n_NAME.txt fails
// with the text in n_NAME.error. Each is also read with CRLF line ends.

const std::filesystem::path kNotationDir = std::filesystem::path(TARVIK_TEST_DATA) / "notation";

// Opens in binary mode so CR bytes and the final newline reach the reader unchanged; a file that
// cannot be opened yields an empty string rather than an error, which then shows up as a mismatch
// in check.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects the stems of .txt files beginning with y_ or n_, so .json and .error files and any
// other names are skipped.
std::vector<std::string> notation_inputs() {
  std::vector<std::string> stems;
  for (const auto& entry : std::filesystem::directory_iterator(kNotationDir)) {
    const std::filesystem::path& path = entry.path();
    const std::string stem = path.stem().string();
    if (path.extension() == ".txt" && (stem.starts_with("y_") || stem.starts_with("n_"))) {
      stems.push_back(stem);
    }
  }
  // directory_iterator gives no fixed order; sorting keeps test order and names stable between
  // runs.
  std::sort(stems.begin(), stems.end());
  return stems;
}

// check applies the same expectations to the file as read and to its CRLF form.
class NotationFileTest : public ::testing::TestWithParam<std::string> {
 protected:
  void check(const std::string& text) {
    const std::string& stem = GetParam();
    auto messages = read_exact(text);
    // y_ files compare the structured lines of all messages with the .json file byte for byte,
    // trailing newline included.
    if (stem.starts_with("y_")) {
      ASSERT_TRUE(messages) << messages.error().message();
      EXPECT_EQ(test_support::to_structured_lines(messages.value()),
                read_file(kNotationDir / (stem + ".json")));
    } else {
      // On an unexpected success, the structured lines are printed to show what was read.
      ASSERT_FALSE(messages) << test_support::to_structured_lines(messages.value());
      // Trailing newlines are dropped from the .error text before the comparison, since none of
      // the reader's messages ends with one.
      std::string expected = read_file(kNotationDir / (stem + ".error"));
      while (!expected.empty() && expected.back() == '\n') expected.pop_back();
      EXPECT_EQ(messages.error().message(), expected);
    }
  }
};

TEST_P(NotationFileTest, ReadsAsExpected) { check(read_file(kNotationDir / (GetParam() + ".txt"))); }

// The CRLF form must give the same structured lines or error text as the file itself.
TEST_P(NotationFileTest, ReadsTheSameWithCrlf) {
  check(with_crlf(read_file(kNotationDir / (GetParam() + ".txt"))));
}

// Each file stem becomes the test name, so stems must be valid gtest names.
INSTANTIATE_TEST_SUITE_P(Files, NotationFileTest, ::testing::ValuesIn(notation_inputs()),
                         [](const auto& test) { return test.param; });

// Guards against a wrong data path, which would otherwise run no file at all.
TEST(NotationFiles, DirectoryHoldsBothKinds) {
  // Needs at least one input of each kind; if the path held no matching files, the file-based
  // suite would have no instances, and this test fails instead of the run passing without them.
  const std::vector<std::string> stems = notation_inputs();
  EXPECT_TRUE(std::any_of(stems.begin(), stems.end(),
                          [](const std::string& s) { return s.starts_with("y_"); }));
  EXPECT_TRUE(std::any_of(stems.begin(), stems.end(),
                          [](const std::string& s) { return s.starts_with("n_"); }));
}

}  // namespace
}  // namespace tarvik
