// The structured form: messages written as compact JSON in field order, and the strict
// reader of one message in either shape of its blocks.
#include "model/structured.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "json/reader.h"
#include "parser/parser.h"

namespace tarvik {

void PrintTo(const AgentMessage& message, std::ostream* os) {
  std::string text;
  append_structured(text, message);
  *os << text;
}

namespace {

namespace fs = std::filesystem;

using Fields = std::vector<SchemaField>;
using Params = std::vector<FunctionParam>;
using Records = std::vector<Record>;
using Arguments = std::vector<std::pair<std::string, std::string>>;

DslType reference(std::string label, std::string field) {
  return dsl::Reference{std::move(label), std::move(field)};
}

AgentMessage schema(std::int32_t id, std::string label, Fields fields) {
  return SchemaBlock{id, std::move(label), std::move(fields)};
}
AgentMessage data(std::optional<std::string> label, Records records) {
  return DataBlock{std::move(label), std::move(records)};
}
AgentMessage functions(std::vector<FunctionDef> defs) { return FunctionsBlock{std::move(defs)}; }
AgentMessage call(std::string name, Arguments arguments) {
  return CallBlock{std::move(name), std::move(arguments)};
}
AgentMessage result(Params outputs, Records records, ResultStatus status,
                    std::optional<std::string> error) {
  return ResultBlock{std::move(outputs), std::move(records), status, std::move(error)};
}

// A copy of `text` in a buffer of exactly its size, so that AddressSanitizer sees overreads.
Result<AgentMessage, json::JsonError> read_exact(std::string_view text) {
  const auto buffer = std::make_unique<char[]>(text.size());
  std::copy(text.begin(), text.end(), buffer.get());
  return read_structured(std::string_view(buffer.get(), text.size()));
}

std::string written(const AgentMessage& message) {
  std::string text;
  append_structured(text, message);
  return text;
}

// ---- The worked examples, both ways ----

struct ExampleCase {
  const char* name;
  std::string_view text;
  AgentMessage message;
};

const ExampleCase kExamples[] = {
    {"Schema",
     R"({"Schema":{"id":1,"label":"User","fields":[{"name":"ID","field_type":"Int"},{"name":"name","field_type":"Str"}]}})",
     schema(1, "User", {{"ID", dsl::Int{}}, {"name", dsl::Str{}}})},
    {"Data", R"({"Data":{"schema_label":"User","records":[["1","text"],["2",""]]}})",
     data("User", {{"1", "text"}, {"2", ""}})},
    {"Functions",
     R"({"Functions":{"functions":[{"name":"add","description":"sum","inputs":[{"name":"a","param_type":"Int","required":true},{"name":"b","param_type":{"Reference":["User","ID"]},"required":false}],"outputs":[{"name":"sum","param_type":"Int","required":true}]}]}})",
     functions({{"add",
                 "sum",
                 {{"a", dsl::Int{}, true}, {"b", reference("User", "ID"), false}},
                 {{"sum", dsl::Int{}, true}}}})},
    {"Call", R"({"Call":{"function_name":"add","arguments":[["a","1"],["b","2"]]}})",
     call("add", {{"a", "1"}, {"b", "2"}})},
    {"Result",
     R"({"Result":{"output_schema":[{"name":"sum","param_type":"Int","required":true}],"records":[["3"]],"status":"Success","error_message":null}})",
     result({{"sum", dsl::Int{}, true}}, {{"3"}}, ResultStatus::Success, std::nullopt)},
    {"EmptyLists", R"({"Functions":{"functions":[]}})", functions({})},
    {"NegativeIdAndErrorMessage",
     R"({"Schema":{"id":-5,"label":"","fields":[{"name":"x","field_type":"Any"},{"name":"y","field_type":"Float"}]}})",
     schema(-5, "", {{"x", dsl::Any{}}, {"y", dsl::Float{}}})},
    {"ErrorResult",
     R"({"Result":{"output_schema":[],"records":[],"status":"Error","error_message":"boom"}})",
     result({}, {}, ResultStatus::Error, "boom")},
    {"Escapes", "{\"Call\":{\"function_name\":\"q\\\"b\\\\t\\tc\\u0001/\x7f\",\"arguments\":[]}}",
     call("q\"b\\t\tc\x01/\x7f", {})},
    {"NonAsciiUnchanged",
     "{\"Data\":{\"schema_label\":null,\"records\":[[\"\xc3\xa9\xf0\x9f\x98\x80\"]]}}",
     data(std::nullopt, {{"\xc3\xa9\xf0\x9f\x98\x80"}})},
};

void PrintTo(const ExampleCase& example, std::ostream* os) { *os << example.name; }

class ExampleTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(ExampleTest, WritesExactlyThisText) {
  EXPECT_EQ(written(GetParam().message), GetParam().text);
}

TEST_P(ExampleTest, ReadsThisMessage) {
  const auto message = read_exact(GetParam().text);
  ASSERT_TRUE(message) << message.error().message;
  EXPECT_EQ(message.value(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Structured, ExampleTest, ::testing::ValuesIn(kExamples),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(SequenceTest, WritesMessagesAsOneArray) {
  EXPECT_EQ(
      write_structured({call("add", {}), data(std::nullopt, {})}),
      R"([{"Call":{"function_name":"add","arguments":[]}},{"Data":{"schema_label":null,"records":[]}}])");
  EXPECT_EQ(write_structured({}), "[]");
}

// ---- Other texts that read ----

const ExampleCase kAccepted[] = {
    {"UnknownKeyWithNestedValue", R"({"Data":{"records":[],"key":{"value":[1,2,3]}}})",
     data(std::nullopt, {})},
    {"DataAsArray", R"({"Data":["User",[["1"]]]})", data("User", {{"1"}})},
    {"DataAsArrayWithNullLabel", R"({"Data":[null,[]]})", data(std::nullopt, {})},
    {"DataAsObject", R"({"Data":{"schema_label":"User","records":[["1"]]}})",
     data("User", {{"1"}})},
    {"MembersInAnyOrder", R"({"Data":{"records":[["x"]],"schema_label":"L"}})", data("L", {{"x"}})},
    {"WhitespaceEverywhere",
     " \r\n\t{ \"Call\" : { \"function_name\" : \"f\" , \"arguments\" : [ [ \"a\" , \"1\" ] ] } "
     "}\n ",
     call("f", {{"a", "1"}})},
    {"TypesAndStatusAsObjects",
     R"({"Result":{"output_schema":[{"name":"n","param_type":{"Int":null},"required":false},{"name":"s","param_type":{ "Any" : null },"required":true}],"records":[],"status":{"Error":null},"error_message":null}})",
     result({{"n", dsl::Int{}, false}, {"s", dsl::Any{}, true}}, {}, ResultStatus::Error,
            std::nullopt)},
    {"OptionalErrorMessageLeftOut",
     R"({"Result":{"output_schema":[],"records":[],"status":"Success"}})",
     result({}, {}, ResultStatus::Success, std::nullopt)},
    {"ResultAsArray", R"({"Result":[[["n","Str",true]],[["a"]],"Error","boom"]})",
     result({{"n", dsl::Str{}, true}}, {{"a"}}, ResultStatus::Error, "boom")},
    {"SchemaAsArrays",
     R"({"Schema":[7,"User",[["ID","Int"],["boss",{"Reference":["User","ID"]}]]]})",
     schema(7, "User", {{"ID", dsl::Int{}}, {"boss", reference("User", "ID")}})},
    {"FunctionsAsArrays", R"({"Functions":[[["add","sum",[["a","Int",true]],[]]]]})",
     functions({{"add", "sum", {{"a", dsl::Int{}, true}}, {}}})},
    {"IdZero", R"({"Schema":{"id":0,"label":"","fields":[]}})", schema(0, "", {})},
    {"IdMinimum", R"({"Schema":{"id":-2147483648,"label":"","fields":[]}})",
     schema(-2147483647 - 1, "", {})},
    {"IdMaximum", R"({"Schema":{"id":2147483647,"label":"","fields":[]}})",
     schema(2147483647, "", {})},
    {"EscapedKeysAndValues",
     R"({"Call":{"function\u005fname":"a\u00e9\n","arguments":[["k","\ud83d\ude00"]]}})",
     call("a\xc3\xa9\n", {{"k", "\xf0\x9f\x98\x80"}})},
    {"EscapedKindName", R"({"\u0043all":{"function_name":"f","arguments":[]}})", call("f", {})},
    {"UnknownKeysOfEveryKind",
     R"({"Call":{"s":"x\"\\\u0041","n":-1.5e3,"t":true,"f":false,"z":null,"a":[{},[]],"o":{"k":[1]},"function_name":"f","arguments":[]}})",
     call("f", {})},
    // A skipped value is checked against the grammar only, so a number beyond a double passes.
    {"SkippedNumberBeyondDouble", R"({"Data":{"x":1e400,"records":[]}})", data(std::nullopt, {})},
    {"DuplicateArgumentKeysKept",
     R"({"Call":{"function_name":"f","arguments":[["a","1"],["a","2"]]}})",
     call("f", {{"a", "1"}, {"a", "2"}})},
    {"RecordsOfDifferentWidths", R"({"Data":{"schema_label":null,"records":[[],["a","b"]]}})",
     data(std::nullopt, {{}, {"a", "b"}})},
};

class AcceptedTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(AcceptedTest, ReadsThisMessage) {
  const auto message = read_exact(GetParam().text);
  ASSERT_TRUE(message) << message.error().message;
  EXPECT_EQ(message.value(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Structured, AcceptedTest, ::testing::ValuesIn(kAccepted),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Texts that are refused, and why ----

struct RefusedCase {
  const char* name;
  std::string_view text;
  std::string_view fault;  // the start of the error text
};

const RefusedCase kRefused[] = {
    {"IdAboveInt32", R"({"Schema":{"id":2147483648,"label":"","fields":[]}})",
     "id is not an integer"},
    {"IdBelowInt32", R"({"Schema":{"id":-2147483649,"label":"","fields":[]}})",
     "id is not an integer"},
    {"IdUnsigned", R"({"Schema":{"id":18446744073709551615,"label":"","fields":[]}})",
     "id is not an integer"},
    {"IdFraction", R"({"Schema":{"id":1.5,"label":"","fields":[]}})", "id is not an integer"},
    {"IdZeroFraction", R"({"Schema":{"id":1.0,"label":"","fields":[]}})", "id is not an integer"},
    {"IdExponent", R"({"Schema":{"id":1e2,"label":"","fields":[]}})", "id is not an integer"},
    {"IdMinusZero", R"({"Schema":{"id":-0,"label":"","fields":[]}})", "id is not an integer"},
    {"IdAsString", R"({"Schema":{"id":"1","label":"","fields":[]}})", "value of the wrong type"},
    {"IdLeadingZero", R"({"Schema":{"id":01,"label":"","fields":[]}})", "unexpected character"},
    {"DuplicateKey", R"({"Data":{"records":[],"records":[]}})", "key given twice `records`"},
    {"DuplicateKeyEscaped", R"({"Data":{"records":[],"\u0072ecords":[]}})",
     "key given twice `records`"},
    {"DuplicateUnknownKey", R"({"Data":{"records":[],"x":1,"x":2}})", "key given twice `x`"},
    {"MissingKey", R"({"Schema":{"id":1,"label":"x"}})", "missing key `fields`"},
    {"MissingKeyBesideOptional", R"({"Data":{"schema_label":null}})", "missing key `records`"},
    {"MissingKeyInField", R"({"Schema":{"id":1,"label":"x","fields":[{"name":"a"}]}})",
     "missing key `field_type`"},
    {"ArrayShapeTooShort", R"({"Data":["User"]})", "array of the wrong length"},
    {"ArrayShapeTooLong", R"({"Data":["User",[],1]})", "array of the wrong length"},
    {"ArrayShapeEmpty", R"({"Data":[]})", "array of the wrong length"},
    {"ArrayShapeWithoutOptional", R"({"Result":[[],[],"Success"]})", "array of the wrong length"},
    {"BareKind", R"("Schema")", "variant with a payload given as a bare string"},
    {"UnknownKind", R"({"Scheme":{"id":1,"label":"","fields":[]}})",
     "unknown message kind `Scheme`"},
    {"KindInLowerCase", R"({"call":{"function_name":"f","arguments":[]}})",
     "unknown message kind `call`"},
    {"TwoKinds", R"({"Call":{"function_name":"f","arguments":[]},"Data":{"records":[]}})",
     "expected an object with exactly one member"},
    {"EmptyMessage", "{}", "expected an object with exactly one member"},
    {"MessageList", R"([{"Call":{"function_name":"f","arguments":[]}}])",
     "value of the wrong type"},
    {"NullBlock", R"({"Call":null})", "value of the wrong type"},
    {"TypeWithZeroPayload",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":{"Int":0}}]}})",
     "value of the wrong type"},
    {"BareReference",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":"Reference"}]}})",
     "variant with a payload given as a bare string"},
    {"ReferenceOfOne",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":{"Reference":["U"]}}]}})",
     "array of the wrong length"},
    {"ReferenceOfThree",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":{"Reference":["U","ID","x"]}}]}})",
     "array of the wrong length"},
    {"ReferenceAsString",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":{"Reference":"U.ID"}}]}})",
     "value of the wrong type"},
    {"ReferenceWithNumber",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":{"Reference":["U",1]}}]}})",
     "value of the wrong type"},
    {"TypeWithTwoMembers",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":{"Int":null,"Str":null}}]}})",
     "expected an object with exactly one member"},
    {"TypeAsEmptyObject",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":{}}]}})",
     "expected an object with exactly one member"},
    {"TypeInLowerCase",
     R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":"int"}]}})",
     "unknown variant `int`"},
    {"TypeAsNumber", R"({"Schema":{"id":1,"label":"","fields":[{"name":"a","field_type":1}]}})",
     "value of the wrong type"},
    {"StatusUnknown", R"({"Result":{"output_schema":[],"records":[],"status":"SUCCESS"}})",
     "unknown variant `SUCCESS`"},
    {"StatusWithPayload", R"({"Result":{"output_schema":[],"records":[],"status":{"Success":1}}})",
     "value of the wrong type"},
    {"RecordWithNumber", R"({"Data":{"records":[["1",2]]}})", "value of the wrong type"},
    {"RecordsOfStrings", R"({"Data":{"records":["1"]}})", "value of the wrong type"},
    {"ArgumentOfOne", R"({"Call":{"function_name":"f","arguments":[["a"]]}})",
     "array of the wrong length"},
    {"ArgumentOfThree", R"({"Call":{"function_name":"f","arguments":[["a","1","x"]]}})",
     "array of the wrong length"},
    {"ArgumentEmpty", R"({"Call":{"function_name":"f","arguments":[[]]}})",
     "array of the wrong length"},
    {"ArgumentAsObject", R"({"Call":{"function_name":"f","arguments":[{"a":"1"}]}})",
     "value of the wrong type"},
    {"RequiredAsNumber",
     R"({"Result":{"output_schema":[{"name":"n","param_type":"Int","required":1}],"records":[],"status":"Success"}})",
     "value of the wrong type"},
    {"RequiredAsString",
     R"({"Result":{"output_schema":[{"name":"n","param_type":"Int","required":"true"}],"records":[],"status":"Success"}})",
     "value of the wrong type"},
    {"LabelNull", R"({"Schema":{"id":1,"label":null,"fields":[]}})", "value of the wrong type"},
    {"TrailingCharacter", R"({"Call":{"function_name":"f","arguments":[]}}x)",
     "trailing characters"},
    {"TwoMessages", R"({"Call":{"function_name":"f","arguments":[]}}{"Data":{"records":[]}})",
     "trailing characters"},
    {"TrailingNul", std::string_view("{\"Data\":{\"records\":[]}}\0", 24), "trailing characters"},
    {"Empty", "", "unexpected end of text at offset 0"},
    {"Unterminated", R"({"Call":{"function_name":"f")", "unexpected end of text"},
    {"CutAfterKey", R"({"Call":{"function_name":)", "unexpected end of text"},
    {"MalformedSkippedValue", R"({"Data":{"records":[],"x":[1,]}})", "unexpected character"},
    {"SkippedValueWithBadEscape", R"({"Data":{"records":[],"x":"\q"}})", "invalid escape"},
    {"SkippedValueWithLoneSurrogate", R"({"Data":{"records":[],"x":"\udc00"}})", "lone surrogate"},
    {"SkippedKeyWithRawControl", "{\"Data\":{\"records\":[],\"x\":{\"a\tb\":1}}}",
     "control character"},
    {"LoneSurrogateInValue", R"({"Call":{"function_name":"\ud800","arguments":[]}})",
     "lone surrogate"},
    {"InvalidUtf8InValue", "{\"Call\":{\"function_name\":\"\xc0\xaf\",\"arguments\":[]}}",
     "invalid UTF-8"},
    {"RawLineFeedInValue", "{\"Call\":{\"function_name\":\"a\nb\",\"arguments\":[]}}",
     "control character"},
};

void PrintTo(const RefusedCase& refused, std::ostream* os) { *os << refused.name; }

class RefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, RefusesTheWholeMessage) {
  const auto message = read_exact(GetParam().text);
  ASSERT_FALSE(message) << ::testing::PrintToString(message.value());
  EXPECT_EQ(message.error().message.rfind(GetParam().fault, 0), 0U) << message.error().message;
}

INSTANTIATE_TEST_SUITE_P(Structured, RefusedTest, ::testing::ValuesIn(kRefused),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Depth: 127 open arrays and objects at most, skipped ones counted ----

// The message object and its block are two levels; `levels` more arrays open inside the
// skipped member.
std::string data_with_skipped_arrays(std::size_t levels) {
  return R"({"Data":{"records":[],"x":)" + std::string(levels, '[') + std::string(levels, ']') +
         "}}";
}

TEST(DepthTest, CountsSkippedValuesUpTo127) {
  EXPECT_TRUE(read_exact(data_with_skipped_arrays(125)));
  const auto refused = read_exact(data_with_skipped_arrays(126));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("more than 127 arrays and objects open", 0), 0U);
}

// Only arrays and objects open at once count: many records side by side are fine.
TEST(DepthTest, SiblingsDoNotAddUp) {
  std::string text = R"({"Data":{"x":[[],{}],"schema_label":null,"records":[)";
  Records records;
  for (int i = 0; i < 300; ++i) {
    text += i == 0 ? "[\"v\"]" : ",[\"v\"]";
    records.push_back({"v"});
  }
  text += "]}}";
  const auto message = read_exact(text);
  ASSERT_TRUE(message) << message.error().message;
  EXPECT_EQ(message.value(), data(std::nullopt, records));
}

TEST(DepthTest, StopsAMillionLevelsInASkippedValue) {
  std::string text = R"({"Data":{"records":[],"x":)";
  for (int i = 0; i < 500'000; ++i) text += "[{\"k\":";
  EXPECT_FALSE(read_exact(text));
}

// ---- Round trips ----

// Strings mixing what needs escaping, multi-byte text and plain ASCII.
class MessageGenerator {
 public:
  explicit MessageGenerator(unsigned seed) : random_(seed) {}

  AgentMessage message() {
    switch (pick(5)) {
      case 0: {
        Fields fields(pick(4));
        for (auto& field : fields) field = {text(), type()};
        return SchemaBlock{static_cast<std::int32_t>(random_()), text(), std::move(fields)};
      }
      case 1:
        return DataBlock{optional_text(), records()};
      case 2: {
        std::vector<FunctionDef> defs(pick(3));
        for (auto& def : defs) def = {text(), text(), params(), params()};
        return FunctionsBlock{std::move(defs)};
      }
      case 3: {
        Arguments arguments(pick(4));
        for (auto& argument : arguments) argument = {text(), text()};
        return CallBlock{text(), std::move(arguments)};
      }
      default:
        return ResultBlock{params(), records(),
                           pick(2) == 0 ? ResultStatus::Success : ResultStatus::Error,
                           optional_text()};
    }
  }

 private:
  std::size_t pick(std::size_t n) { return random_() % n; }

  std::string text() {
    static constexpr std::string_view kPieces[] = {"a",
                                                   "Zz",
                                                   " ",
                                                   "\"",
                                                   "\\",
                                                   "/",
                                                   "\n",
                                                   "\t",
                                                   "\x01",
                                                   "\x1f",
                                                   "\x7f",
                                                   "\xc3\xa9",
                                                   "\xe2\x82\xac",
                                                   "\xf0\x9f\x98\x80",
                                                   "plain text run",
                                                   "_",
                                                   "|"};
    std::string out;
    for (std::size_t n = pick(12); n > 0; --n) out += kPieces[pick(std::size(kPieces))];
    return out;
  }
  std::optional<std::string> optional_text() {
    if (pick(3) == 0) return std::nullopt;
    return text();
  }
  DslType type() {
    switch (pick(5)) {
      case 0:
        return dsl::Int{};
      case 1:
        return dsl::Str{};
      case 2:
        return dsl::Float{};
      case 3:
        return dsl::Any{};
      default:
        return dsl::Reference{text(), text()};
    }
  }
  Params params() {
    Params out(pick(4));
    for (auto& param : out) param = {text(), type(), pick(2) == 0};
    return out;
  }
  Records records() {
    Records out(pick(4));
    for (auto& record : out) {
      record.resize(pick(4));
      for (auto& value : record) value = text();
    }
    return out;
  }

  std::mt19937 random_;
};

TEST(RoundTripTest, MessageToTextToMessageIsUnchanged) {
  MessageGenerator generate(7);
  std::vector<AgentMessage> messages;
  for (int i = 0; i < 2000; ++i) messages.push_back(generate.message());
  std::string joined = "[";
  for (const AgentMessage& message : messages) {
    const std::string text = written(message);
    const auto back = read_exact(text);
    ASSERT_TRUE(back) << text << "\n" << back.error().message;
    ASSERT_EQ(back.value(), message) << text;
    if (joined.size() > 1) joined += ',';
    joined += text;
  }
  joined += ']';
  const std::string all = write_structured(messages);
  EXPECT_EQ(all, joined);
  const auto as_json = json::read_json(all);
  ASSERT_TRUE(as_json) << as_json.error().message;
  EXPECT_EQ(as_json.value().as_array().size(), messages.size());
}

// The notation inputs under tests/data, read by the notation reader: written in the
// structured form they match the expected files (one message per line there), and each
// message read back from its line is the one the notation reader produced.
std::vector<std::string> notation_inputs() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(TARVIK_TEST_DATA) / "notation")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("y_", 0) == 0 && entry.path().extension() == ".txt")
      names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class NotationTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NotationTest, WritesWhatTheNotationReaderRead) {
  const fs::path base = fs::path(TARVIK_TEST_DATA) / "notation" / GetParam();
  const auto messages = Parser{}.read_messages(file_text(base.string() + ".txt"));
  ASSERT_TRUE(messages) << messages.error().message();
  std::string expected;
  std::vector<std::string> lines;
  std::istringstream in(file_text(base.string() + ".json"));
  for (std::string line; std::getline(in, line);) {
    expected += line;
    if (line.rfind("{", 0) == 0)
      lines.push_back(line.back() == ',' ? line.substr(0, line.size() - 1) : line);
  }
  EXPECT_EQ(write_structured(messages.value()), expected);
  ASSERT_EQ(lines.size(), messages.value().size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto back = read_exact(lines[i]);
    ASSERT_TRUE(back) << lines[i] << "\n" << back.error().message;
    EXPECT_EQ(back.value(), messages.value()[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Structured, NotationTest, ::testing::ValuesIn(notation_inputs()),
                         [](const auto& test) { return test.param; });

}  // namespace
}  // namespace tarvik
