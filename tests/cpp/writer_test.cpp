// The notation writer: exact texts, what the reader makes of them, and the round trip
// message -> text -> message on generated messages.
#include "writer/writer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "message_printer.h"
#include "reader_support.h"

namespace tarvik {
namespace {

using test_support::read_exact;

const DslType kInt = dsl::Int{};
const DslType kStr = dsl::Str{};

// ---------------------------------------------------------------------------------------------
// Exact texts.

struct WriteCase {
  const char* name;
  AgentMessage message;
  std::string text;
};

std::vector<WriteCase> write_cases() {
  return {
      {"schema", SchemaBlock{1, "User", {{"ID", kInt}, {"name", kStr}}},
       "[SCHEMA:User]\nID:int|name:str\n"},
      {"data", DataBlock{"User", {{"1", "text"}, {"2", ""}}}, "[DATA]\n1|text\n2|_\n"},
      {"functions",
       FunctionsBlock{{{"add",
                        "sum",
                        {{"a", kInt, true}, {"b", dsl::Reference{"User", "ID"}, false}},
                        {{"sum", kInt, true}}}}},
       "[FUNCTIONS]\n[add]\nDESC[sum]\nIN[a:int*|b:@User.ID]\nOUT[sum:int*]\n\n"},
      {"call", CallBlock{"add", {{"a", "1"}, {"b", "2"}}}, "[CALL]\n[add]\na:1\nb:2\n"},
      {"result", ResultBlock{{{"sum", kInt, true}}, {{"3"}}, ResultStatus::Success, std::nullopt},
       "[RESULT]\n[sum:int]\n3\n[STATUS:str]\nSUCCESS\n[ERROR:str]\n"},
      {"result_error_with_message", ResultBlock{{}, {}, ResultStatus::Error, "failed"},
       "[RESULT]\n[]\n[STATUS:str]\nERROR\n[ERROR:str]\nfailed\n"},
      {"every_type_word",
       SchemaBlock{0, "t", {{"a", kInt}, {"b", kStr}, {"c", dsl::Float{}}, {"d", dsl::Any{}},
                            {"e", dsl::Reference{"", ""}}}},
       "[SCHEMA:t]\na:int|b:str|c:float|d:any|e:@.\n"},
      {"functions_empty", FunctionsBlock{}, "[FUNCTIONS]\n"},
      {"function_without_parameters", FunctionsBlock{{{"f", "", {}, {}}}},
       "[FUNCTIONS]\n[f]\nDESC[]\nIN[]\nOUT[]\n\n"},
      {"call_without_arguments", CallBlock{"name", {}}, "[CALL]\n[name]\n"},
      {"data_without_records", DataBlock{std::nullopt, {}}, "[DATA]\n"},
      {"data_record_without_values", DataBlock{std::nullopt, {{}, {"", ""}}}, "[DATA]\n\n_|_\n"},
      {"schema_without_fields", SchemaBlock{7, "x", {}}, "[SCHEMA:x]\n\n"},
      {"result_params_never_starred",
       ResultBlock{{{"a", kInt, true}, {"b", kStr, false}}, {{"1", ""}}, ResultStatus::Error, ""},
       "[RESULT]\n[a:int|b:str]\n1|_\n[STATUS:str]\nERROR\n[ERROR:str]\n\n"},
      {"nothing_escaped", CallBlock{"f|g", {{" k|:", "v\nw "}}}, "[CALL]\n[f|g]\n k|::v\nw \n"},
  };
}

class WriterTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriterTest, WritesExactText) {
  EXPECT_EQ(write_message(GetParam().message), GetParam().text);
}

TEST_P(WriterTest, AppendsToExistingText) {
  std::string out = "before\n";
  append_message(out, GetParam().message);
  EXPECT_EQ(out, "before\n" + GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterTest, ::testing::ValuesIn(write_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(TypeWord, MatchesTheReadersWords) {
  EXPECT_EQ(type_word(kInt), "int");
  EXPECT_EQ(type_word(kStr), "str");
  EXPECT_EQ(type_word(dsl::Float{}), "float");
  EXPECT_EQ(type_word(dsl::Any{}), "any");
  EXPECT_EQ(type_word(dsl::Reference{"User", "ID"}), "@User.ID");
}

// ---------------------------------------------------------------------------------------------
// What the reader makes of written text where the notation cannot carry the message as it is.

struct ReadBackCase {
  const char* name;
  std::vector<AgentMessage> written;
  std::vector<AgentMessage> read;
};

std::string write_all(const std::vector<AgentMessage>& messages) {
  std::string text;
  for (const AgentMessage& message : messages) append_message(text, message);
  return text;
}

std::vector<ReadBackCase> read_back_cases() {
  const ResultStatus ok = ResultStatus::Success;
  return {
      {"schema_id_becomes_zero", {SchemaBlock{42, "u", {{"a", kInt}}}}, {SchemaBlock{0, "u", {{"a", kInt}}}}},
      {"data_alone_loses_its_label", {DataBlock{"u", {{"1"}}}}, {DataBlock{std::nullopt, {{"1"}}}}},
      {"data_after_schema_gains_its_label",
       {SchemaBlock{0, "u", {{"a", kInt}}}, DataBlock{std::nullopt, {{"1"}}}},
       {SchemaBlock{0, "u", {{"a", kInt}}}, DataBlock{"u", {{"1"}}}}},
      {"result_columns_come_back_not_required",
       {ResultBlock{{{"a", kInt, true}}, {}, ok, std::nullopt}},
       {ResultBlock{{{"a", kInt, false}}, {}, ok, std::nullopt}}},
      {"underscore_value_comes_back_empty", {DataBlock{std::nullopt, {{"_", ""}}}},
       {DataBlock{std::nullopt, {{"", ""}}}}},
      {"values_and_message_come_back_trimmed",
       {DataBlock{std::nullopt, {{" a ", "b\xC2\xA0"}}},
        ResultBlock{{}, {{" x"}}, ok, "\xE3\x80\x80msg "}},
       {DataBlock{std::nullopt, {{"a", "b"}}}, ResultBlock{{}, {{"x"}}, ok, "msg"}}},
      {"argument_key_start_and_value_end_trimmed", {CallBlock{"f", {{" k ", " v "}}}},
       {CallBlock{"f", {{"k ", " v"}}}}},
      {"empty_record_ends_data_block", {DataBlock{std::nullopt, {{"1"}, {}, {"2"}}}},
       {DataBlock{std::nullopt, {{"1"}}}}},
      {"empty_record_skipped_in_result", {ResultBlock{{}, {{"1"}, {}, {"2"}}, ok, std::nullopt}},
       {ResultBlock{{}, {{"1"}, {"2"}}, ok, std::nullopt}}},
      {"bracketed_first_value_ends_data_block", {DataBlock{std::nullopt, {{"1"}, {"[x", "y"}}}},
       {DataBlock{std::nullopt, {{"1"}}}}},
      {"empty_or_bracketed_message_comes_back_absent",
       {ResultBlock{{}, {}, ok, ""}, ResultBlock{{}, {}, ok, "[later"}},
       {ResultBlock{{}, {}, ok, std::nullopt}, ResultBlock{{}, {}, ok, std::nullopt}}},
      // Written as "[[DATA]x]" and so on: a name line the reader does not take for a header.
      {"function_names_that_begin_like_headers",
       {FunctionsBlock{{{"DATA]x", "", {}, {}}, {"SCHEMA_LIST", "", {}, {}},
                        {"FUNCTIONS]z", "", {}, {}}, {"CALL]y", "", {}, {}},
                        {"RESULT]w", "", {}, {}}, {"SCHEMA", "", {}, {}}}}},
       {FunctionsBlock{{{"DATA]x", "", {}, {}}, {"SCHEMA_LIST", "", {}, {}},
                        {"FUNCTIONS]z", "", {}, {}}, {"CALL]y", "", {}, {}},
                        {"RESULT]w", "", {}, {}}, {"SCHEMA", "", {}, {}}}}}},
      // Found by fuzzing: the name "RESULT" alone is written as the line "[RESULT]".
      {"function_names_that_are_header_words",
       {FunctionsBlock{{{"RESULT", "", {}, {}}, {"DATA", "", {}, {}}, {"CALL", "", {}, {}},
                        {"FUNCTIONS", "", {}, {}}, {"RESUL", "", {}, {}}}}},
       {FunctionsBlock{{{"RESULT", "", {}, {}}, {"DATA", "", {}, {}}, {"CALL", "", {}, {}},
                        {"FUNCTIONS", "", {}, {}}, {"RESUL", "", {}, {}}}}}},
      {"brackets_at_name_ends_removed",
       {SchemaBlock{0, "u]]", {{"a", kInt}}}, FunctionsBlock{{{"[f]", "", {}, {}}}},
        CallBlock{"[[g", {}}},
       {SchemaBlock{0, "u", {{"a", kInt}}}, FunctionsBlock{{{"f", "", {}, {}}}},
        CallBlock{"g", {}}}},
  };
}

class ReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(ReadBackTest, ReadsWhatTheNotationCarries) {
  const std::string text = write_all(GetParam().written);
  auto messages = read_exact(text);
  ASSERT_TRUE(messages) << messages.error().message() << "\n" << text;
  EXPECT_EQ(messages.value(), GetParam().read) << text;
}

INSTANTIATE_TEST_SUITE_P(Writer, ReadBackTest, ::testing::ValuesIn(read_back_cases()),
                         [](const auto& test) { return std::string(test.param.name); });

// Found by fuzzing: "[[FUNCTIONS]lookup]" is a name line, but the name it gives, written
// back as "[FUNCTIONS]lookup]", ended the catalogue and the function was lost.
TEST(ReadBack, FunctionNameThatBeginsLikeAHeaderSurvivesTheRoundTrip) {
  const auto first = read_exact(
      "[FUNCTIONS]\n[[FUNCTIONS]lookup]\nDESC[d]\nIN[q:str*]\nOUT[]\n[DATA]\n_|0\n");
  ASSERT_TRUE(first) << first.error().message();
  const std::string text = write_all(first.value());
  EXPECT_NE(text.find("\n[[FUNCTIONS]lookup]\n"), std::string::npos) << text;
  const auto second = read_exact(text);
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(second.value(), first.value()) << text;
}

TEST(ReadBack, SchemaWithoutFieldsIsRefused) {
  auto messages = read_exact(write_message(SchemaBlock{0, "x", {}}));
  ASSERT_FALSE(messages);
  EXPECT_EQ(messages.error().message(), "Malformed line: Empty definition line for SCHEMA");
}

TEST(ReadBack, BracketedFirstValueInResultIsRefused) {
  auto messages =
      read_exact(write_message(ResultBlock{{}, {{"[x"}}, ResultStatus::Success, std::nullopt}));
  ASSERT_FALSE(messages);
  EXPECT_EQ(messages.error().message(), "Malformed line: Expected [STATUS:str], found: [x");
}

// ---------------------------------------------------------------------------------------------
// Round trip. The generator builds strings only from what the notation carries: no line feed,
// no separator where it would split ("|" in values, names and parameter lists, ":" in names and
// keys, "." in references), no White_Space, "[" or "]" at an end that reading trims or unwraps,
// no lone "_", no empty record.
// Inside a string anything else goes, White_Space, CR and brackets included.

using Atoms = std::vector<std::string>;

const Atoms kPlain = {"a", "b", "z", "Q", "0", "7", "\xC3\xA9", "\xC3\x9F", "\xE4\xB8\xAD",
                      "\xF0\x9F\x98\x80", "-", "#", "\xE2\x80\x8B"};

Atoms with(Atoms atoms, const Atoms& more) {
  atoms.insert(atoms.end(), more.begin(), more.end());
  return atoms;
}

// Safe inside any string but not at its ends.
const Atoms kInner = with(kPlain, {" ", "\t", "\r", "\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\xA8",
                                   "\xC2\x85", "_", "*", "[", "]", "@", "="});
const Atoms kNameInner = with(kInner, {"."});                   // fields, parameters
const Atoms kValueInner = with(kInner, {".", ":"});             // record values
const Atoms kKeyInner = with(kInner, {".", "|"});               // argument keys
const Atoms kFreeText = with(kInner, {".", ":", "|"});          // descriptions, messages
const Atoms kLabelEnd = with(kPlain, {" ", "\xE3\x80\x80", "*", "@", "_", ":", "|", "."});

class MessageGenerator {
 public:
  explicit MessageGenerator(std::uint32_t seed) : rng_(seed) {}

  // A text's worth of messages, with what reading their text should give.
  void generate(std::vector<AgentMessage>& written, std::vector<AgentMessage>& expected) {
    const std::size_t count = number(1, 6);
    std::optional<SchemaBlock> current;
    for (std::size_t i = 0; i < count; ++i) {
      switch (number(0, 4)) {
        case 0: {
          SchemaBlock block = schema();
          written.emplace_back(block);
          block.id = 0;
          current = block;
          expected.emplace_back(std::move(block));
          break;
        }
        case 1: {
          DataBlock block = data(current);
          written.emplace_back(block);
          block.schema_label = current ? std::optional<std::string>(current->label) : std::nullopt;
          expected.emplace_back(std::move(block));
          break;
        }
        case 2: {
          FunctionsBlock block = functions();
          written.emplace_back(block);
          expected.emplace_back(std::move(block));
          break;
        }
        case 3: {
          CallBlock block = call();
          written.emplace_back(block);
          expected.emplace_back(std::move(block));
          break;
        }
        default: {
          ResultBlock block = result();
          written.emplace_back(block);
          for (FunctionParam& column : block.output_schema) column.required = false;
          expected.emplace_back(std::move(block));
          break;
        }
      }
    }
  }

 private:
  std::size_t number(std::size_t low, std::size_t high) {
    return std::uniform_int_distribution<std::size_t>(low, high)(rng_);
  }
  bool coin() { return number(0, 1) == 1; }
  const std::string& pick(const Atoms& atoms) { return atoms[number(0, atoms.size() - 1)]; }

  // Up to `max` atoms: the first from `start`, the last from `end`, the rest from `inner`.
  // A single atom is always plain, so it fits any end and is never "_".
  std::string text(const Atoms& start, const Atoms& inner, const Atoms& end, std::size_t min,
                   std::size_t max) {
    const std::size_t n = number(min, max);
    if (n == 0) return {};
    if (n == 1) return pick(kPlain);
    std::string out = pick(start);
    for (std::size_t i = 2; i < n; ++i) out += pick(inner);
    out += pick(end);
    return out;
  }
  std::string plain_ended(const Atoms& inner, std::size_t min = 0) {
    return text(kPlain, inner, kPlain, min, 8);
  }

  DslType type() {
    switch (number(0, 4)) {
      case 0: return dsl::Int{};
      case 1: return dsl::Str{};
      case 2: return dsl::Float{};
      case 3: return dsl::Any{};
      default: return dsl::Reference{plain_ended(kInner), plain_ended(kInner)};
    }
  }

  std::vector<FunctionParam> params() {
    std::vector<FunctionParam> out(number(0, 4));
    for (FunctionParam& p : out) p = FunctionParam{plain_ended(kNameInner), type(), coin()};
    return out;
  }

  Record record(std::size_t width) {
    Record out(width);
    for (std::string& value : out) value = plain_ended(kValueInner);
    return out;
  }

  std::vector<Record> records(std::optional<std::size_t> width) {
    std::vector<Record> out(number(0, 4));
    for (Record& r : out) r = record(width ? *width : number(1, 5));
    return out;
  }

  // Brackets are kept off the ends of labels and names, as reading unwraps them.
  std::string label() { return text(kLabelEnd, kFreeText, kLabelEnd, 0, 8); }

  std::string function_name() {
    // The atoms hold no upper-case letters but Q, so no name can begin like a block header.
    return label();
  }

  SchemaBlock schema() {
    std::vector<SchemaField> fields(number(1, 4));
    for (SchemaField& f : fields) f = SchemaField{plain_ended(kNameInner), type()};
    return SchemaBlock{static_cast<std::int32_t>(number(0, 1000)) - 500, label(),
                       std::move(fields)};
  }

  DataBlock data(const std::optional<SchemaBlock>& current) {
    std::optional<std::size_t> width;
    if (current) width = current->fields.size();
    return DataBlock{coin() ? std::optional<std::string>(label()) : std::nullopt,
                     records(width)};
  }

  FunctionsBlock functions() {
    std::vector<FunctionDef> defs(number(0, 3));
    for (FunctionDef& f : defs) {
      f = FunctionDef{function_name(), text(kFreeText, kFreeText, kFreeText, 0, 8), params(),
                      params()};
    }
    return FunctionsBlock{std::move(defs)};
  }

  CallBlock call() {
    std::vector<std::pair<std::string, std::string>> arguments(number(0, 4));
    for (auto& [key, value] : arguments) {
      key = text(kPlain, kKeyInner, kKeyInner, 0, 6);        // may end in White_Space
      value = text(kFreeText, kFreeText, kPlain, 0, 8);      // may begin with White_Space
    }
    return CallBlock{function_name(), std::move(arguments)};
  }

  ResultBlock result() {
    std::optional<std::string> message;
    if (coin()) message = plain_ended(kFreeText, 1);
    return ResultBlock{params(), records(std::nullopt),
                       coin() ? ResultStatus::Success : ResultStatus::Error, std::move(message)};
  }

  std::mt19937 rng_;
};

TEST(RoundTrip, GeneratedMessagesReadBackEqual) {
  for (std::uint32_t seed = 1; seed <= 2000; ++seed) {
    MessageGenerator generator(seed);
    std::vector<AgentMessage> written;
    std::vector<AgentMessage> expected;
    generator.generate(written, expected);
    const std::string text = write_all(written);
    auto messages = read_exact(text);
    ASSERT_TRUE(messages) << "seed " << seed << ": " << messages.error().message() << "\n"
                          << text;
    ASSERT_EQ(messages.value(), expected)
        << "seed " << seed << "\n"
        << text << "\nread:\n"
        << test_support::to_structured_lines(messages.value()) << "expected:\n"
        << test_support::to_structured_lines(expected);
  }
}

// Each message also reads back alone, as the single message of its own text.
TEST(RoundTrip, EachMessageAloneReadsBackAsOne) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    MessageGenerator generator(seed);
    std::vector<AgentMessage> written;
    std::vector<AgentMessage> expected;
    generator.generate(written, expected);
    for (std::size_t i = 0; i < written.size(); ++i) {
      auto messages = read_exact(write_message(written[i]));
      ASSERT_TRUE(messages) << "seed " << seed << ": " << messages.error().message();
      ASSERT_EQ(messages.value().size(), 1u) << "seed " << seed;
      if (auto* data = std::get_if<DataBlock>(&messages.value()[0])) {
        // Alone, a data block has no schema to take its label from.
        EXPECT_FALSE(data->schema_label);
        EXPECT_EQ(data->records, std::get<DataBlock>(expected[i]).records) << "seed " << seed;
      } else {
        EXPECT_EQ(messages.value()[0], expected[i]) << "seed " << seed;
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
