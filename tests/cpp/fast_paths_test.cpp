// The fast paths against the plain way of doing the same thing. Each short cut (word-at-a-time
// searches, overlapping copies, short decimals read and written without the general
// algorithm, plain integers and words that skip the JSON reader, the flat text index) must
// give exactly what the general code gives; seeded random inputs, many of them near the edges
// where a short cut hands over to the general code, check that it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "json/cell_rules.h"
#include "json/build_document.h"
#include "json/document_parts.h"
#include "json/document_text.h"
#include "json/document.h"
#include "json/reader.h"
#include "json/text_index.h"
#include "json/writer.h"
#include "model/structured.h"
#include "writer/writer.h"
#include "parser/find_byte.h"
#include "parser/parser.h"
#include "parser/record.h"
#include "message_printer.h"
#include "writer/text_buffer.h"

namespace tarvik {
namespace {

std::mt19937_64& rng() {
  static std::mt19937_64 generator(20240601);
  return generator;
}

std::size_t below(std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng());
}

// A text of `size` bytes drawn from `alphabet`.
std::string random_text(std::size_t size, std::string_view alphabet) {
  std::string text(size, ' ');
  for (char& c : text) c = alphabet[below(alphabet.size())];
  return text;
}

// ---- copying and buffers ----

TEST(CopyText, CopiesExactlyTheBytesAskedFor) {
  const std::string source = random_text(64, "abcdefghijklmnopqrstuvwxyz0123456789");
  for (std::size_t n = 0; n <= 40; ++n) {
    std::string target(64, '#');
    copy_text(target.data() + 3, source.data() + 5, n);
    EXPECT_EQ(target.substr(3, n), source.substr(5, n)) << n;
    EXPECT_EQ(target.substr(0, 3), "###") << n;
    EXPECT_EQ(target.substr(3 + n), std::string(64 - 3 - n, '#')) << "wrote past " << n;
  }
}

TEST(TextBuffer, HoldsWhatWasPutAndHandsItOver) {
  TextBuffer buffer;
  std::string expected;
  for (int i = 0; i < 5000; ++i) {
    const std::string piece = random_text(below(40), "xyz|_\n");
    buffer.put(piece);
    buffer.put('.');
    expected += piece;
    expected += '.';
  }
  EXPECT_EQ(buffer.view(), expected);
  char* text = buffer.take_c_string();
  EXPECT_EQ(std::string_view(text), expected);
  std::free(text);
  EXPECT_EQ(buffer.size(), 0u);
}

TEST(TextAppender, AppendsToWhatTheStringHeld) {
  std::string out = "head:";
  {
    TextAppender text(out);
    text.put("one");
    text.put(',');
    text.put(std::string(1000, 'z'));
  }
  EXPECT_EQ(out, "head:one," + std::string(1000, 'z'));
}

// ---- searching and cutting ----

TEST(FindByte, FindsTheFirstOccurrenceAtEveryOffset) {
  for (int round = 0; round < 2000; ++round) {
    const std::string text = random_text(below(70), "ab|\n\x80\xff");
    const std::size_t from = text.empty() ? 0 : below(text.size() + 1);
    for (char c : {'|', '\n'}) {
      const char* begin = text.data() + from;
      const char* end = text.data() + text.size();
      EXPECT_EQ(find_byte(begin, end, c), std::find(begin, end, c)) << text;
    }
  }
}

// Values cut at every "|", each trimmed of ASCII spaces (the only spaces drawn here), "_"
// read as empty: the rule the record reader applies.
std::vector<std::string> split_plainly(std::string_view line) {
  std::vector<std::string> values;
  std::size_t start = 0;
  while (true) {
    const std::size_t bar = line.find('|', start);
    std::string_view value = line.substr(start, bar == std::string_view::npos ? bar : bar - start);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    values.emplace_back(value == "_" ? std::string_view() : value);
    if (bar == std::string_view::npos) return values;
    start = bar + 1;
  }
}

TEST(SplitValues, CutsAsThePlainRuleDoes) {
  std::vector<std::string_view> values;
  for (int round = 0; round < 3000; ++round) {
    // The line is the start of a longer text, which the search may read past the line.
    const std::string text = random_text(below(200), "ab _|||");
    const std::string_view line = std::string_view(text).substr(0, below(text.size() + 1));
    split_values(line, values, round % 2 == 0 ? nullptr : text.data() + text.size());
    const std::vector<std::string> expected = split_plainly(line);
    ASSERT_EQ(values.size(), expected.size()) << line;
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], expected[i]) << line;
  }
}

// ---- reading cells ----

bool same_value(const json::Value& a, const json::Value& b) {
  if (a.is_double() && b.is_double()) {
    const double x = a.as_double();
    const double y = b.as_double();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  return a == b;
}

// The double that from_chars reads, or the cell rule's answer for what it cannot read.
json::Value float_cell_plainly(std::string_view text) {
  std::string_view literal = text.starts_with('+') ? text.substr(1) : text;
  double d = 0;
  auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
  if (ec == std::errc{} && end == literal.data() + literal.size()) return json::Value(d);
  return json::float_cell(text);  // not the short path's concern
}

TEST(FloatCell, ShortDecimalsReadAsFromCharsReadsThem) {
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    if (below(3) == 0) text += below(2) == 0 ? "-" : "+";
    text += random_text(below(12), "0123456789");
    if (below(4) != 0) text += "." + random_text(below(9), "0123456789");
    if (text.find_first_of("0123456789") == std::string::npos) continue;
    EXPECT_TRUE(same_value(json::float_cell(text), float_cell_plainly(text))) << text;
  }
  for (std::string_view text : {"0.1", "-0.0", "999999999999999.9", "0.000000000000001",
                                "123456789012345", "1234567890123456.5", "5.", ".5"}) {
    EXPECT_TRUE(same_value(json::float_cell(text), float_cell_plainly(text))) << text;
  }
}

TEST(TextToValue, ShortCutsAgreeWithTheJsonReader) {
  std::vector<std::string> texts = {"", " ", "0", "-0", "007", "-", "12345678901234567890",
                                    "-9223372036854775808", "123456789012345678", "true",
                                    "nul", "null", " 42 ", "4 2", "word", "[1]", "\"q\""};
  for (int round = 0; round < 5000; ++round) texts.push_back(random_text(below(8), "-0129 a.e\""));
  for (const std::string& text : texts) {
    auto read = json::read_json(text);
    const json::Value expected = read ? std::move(read).value() : json::Value(text);
    EXPECT_TRUE(same_value(json::text_to_value(text), expected)) << "[" << text << "]";
  }
}

// ---- writing ----

// The document JSON's double form made from to_chars' shortest scientific form: positional
// for decimal exponents -5 to 15 with at least one digit after the point, else d.ddde±x.
std::string double_plainly(double value) {
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  std::string out = std::signbit(value) ? "-" : "";
  char text[40];
  const char* end =
      std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific).ptr;
  const std::string_view form(text, static_cast<std::size_t>(end - text));
  const std::size_t e = form.find('e');
  std::string digits(form.substr(0, e));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exponent = std::stoi(std::string(form.substr(e + 1)));
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      return out + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole) {
      return out + digits + std::string(whole - digits.size(), '0') + ".0";
    }
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  return out + (exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(exponent));
}

TEST(AppendDouble, WritesTheShortestDigitsInTheDocumentForm) {
  std::vector<double> values = {1e-5,  9.999999999999999e-6, 1e15, 9999999999999998.0,
                                1e16,  0.1, 0.3, 2.5, 100.0,     123456789012345.6,
                                5e-324, 1.7976931348623157e308};
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int round = 0; round < 20000; ++round) {
    // Decimals of a few places, as documents hold them, and doubles of any bits.
    const double scale = std::pow(10.0, static_cast<double>(below(8)));
    values.push_back(static_cast<double>(below(100'000'000)) / scale);
    // Up to 17 significant digits at every magnitude the positional form covers, where the
    // short path gives way to to_chars, and numbers with many trailing zeros.
    const double wide_scale = std::pow(10.0, static_cast<double>(below(23)));
    values.push_back(static_cast<double>(below(std::size_t{1} << 53)) / wide_scale);
    values.push_back(static_cast<double>(below(1000) * 1'000'000'000'000) / wide_scale);
    std::uint64_t raw = bits(rng());
    double any = 0;
    std::memcpy(&any, &raw, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (double value : values) {
    std::string written;
    json::append_double(written, value);
    EXPECT_EQ(written, double_plainly(value)) << value;
  }
}

// The plain rule, one byte at a time: what the test printer writes.
std::string escaped_plainly(std::string_view text) {
  std::string out;
  test_support::append_json_string(out, text);
  return out;
}

TEST(AppendString, EscapesAsThePlainRuleDoes) {
  for (int round = 0; round < 5000; ++round) {
    const std::string_view alphabet("ab\"\\\n\x01\x1f\x7f\xc3\xa9", 10);
    const std::string text = random_text(below(40), alphabet);
    std::string written;
    json::append_string(written, text);
    EXPECT_EQ(written, escaped_plainly(text));
    TextBuffer buffer;
    json::append_string(buffer, text);
    EXPECT_EQ(buffer.view(), escaped_plainly(text));
  }
}

// Record values of the model are checked and copied sixteen bytes at a time, bytes after the
// value included: those must never show, nor make a plain value take an escape. Strings cut
// short after holding quotes and controls keep those bytes past their end.
TEST(AppendString, RecordValuesOfTheModelAreWrittenByThePlainRule) {
  const std::string_view alphabet("ab\"\\\n\x01\x1f\x7f\xc3\xa9", 10);
  for (int round = 0; round < 500; ++round) {
    Record record;
    std::string expected = R"([{"Data":{"schema_label":null,"records":[[)";
    for (std::size_t i = 0, width = 1 + below(8); i < width; ++i) {
      std::string value = random_text(below(40), alphabet);
      if (below(2) == 0) {
        const std::size_t kept = below(value.size() + 1);
        value += std::string(20, '"') + "\x01";
        value.resize(kept);
      }
      if (i > 0) expected += ',';
      expected += escaped_plainly(value);
      record.push_back(std::move(value));
    }
    expected += "]]}}]";
    EXPECT_EQ(write_structured({DataBlock{std::nullopt, {record}}}), expected);
  }
}

// The notation writer copies short model values sixteen bytes at a time too, and puts the
// "_" of an empty value in place without a branch.
TEST(RecordLine, ModelValuesAreWrittenAsTheyStand) {
  for (int round = 0; round < 500; ++round) {
    Record record;
    std::string expected = "[DATA]\n";
    for (std::size_t i = 0, width = 1 + below(8); i < width; ++i) {
      std::string value = random_text(below(3) == 0 ? 0 : below(40), "abc:-.\xc3\xa9");
      if (below(2) == 0) {
        const std::size_t kept = below(value.size() + 1);
        value += std::string(20, 'x');
        value.resize(kept);
      }
      if (i > 0) expected += '|';
      expected += value.empty() ? "_" : value;
      record.push_back(std::move(value));
    }
    expected += '\n';
    EXPECT_EQ(write_message(DataBlock{std::nullopt, {record}}), expected);
  }
}

// ---- the text index ----

TEST(TextIndex, KeepsTheFirstNumberOfEachText) {
  json::TextIndex index;
  std::unordered_map<std::string, std::uint32_t> expected;
  std::vector<std::string> keys;
  for (std::uint32_t i = 0; i < 20000; ++i) {
    // Short ids, long texts alike at both ends, and the empty text.
    std::string key = below(3) == 0
                          ? "prefix-long-enough-" + std::to_string(below(500)) + "-suffix"
                          : std::to_string(below(5000));
    if (below(100) == 0) key.clear();
    keys.push_back(key);
  }
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    const std::uint32_t got = index.insert(keys[i], i);
    const auto [it, added] = expected.try_emplace(keys[i], i);
    EXPECT_EQ(got, it->second);
  }
  EXPECT_EQ(index.size(), expected.size());
  for (const auto& [key, number] : expected) EXPECT_EQ(index.find(key), number);
  EXPECT_FALSE(index.find("absent"));
}

// Counter keys ("1", "2", ...) take a direct table until some other key comes; what the index
// answers must not depend on which table holds the keys.
struct KeyMix {
  const char* name;
  std::string (*key)(std::uint32_t i);
};

class TextIndexKeys : public ::testing::TestWithParam<KeyMix> {};

TEST_P(TextIndexKeys, AnswersAsAMapDoes) {
  json::TextIndex index;
  std::unordered_map<std::string, std::uint32_t> expected;
  std::vector<std::string> keys;
  for (std::uint32_t i = 0; i < 3000; ++i) keys.push_back(GetParam().key(i));
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    const auto [it, added] = expected.try_emplace(keys[i], i);
    EXPECT_EQ(index.insert(keys[i], i), it->second) << keys[i];
  }
  EXPECT_EQ(index.size(), expected.size());
  for (const auto& [key, number] : expected) EXPECT_EQ(index.find(key), number) << key;
  // Texts that spell a stored counter in another way are other keys.
  for (const char* absent : {"", "00", "01", "+1", "-1", " 1", "1 ", "1.0", "999999999", "x"}) {
    if (!expected.contains(absent)) {
      EXPECT_FALSE(index.find(absent)) << absent;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mixes, TextIndexKeys,
    ::testing::Values(
        KeyMix{"Counters", [](std::uint32_t i) { return std::to_string(i + 1); }},
        KeyMix{"CountersRepeated", [](std::uint32_t i) { return std::to_string(i / 3); }},
        KeyMix{"CountersFromZeroBackwards",
               [](std::uint32_t i) { return std::to_string(2999 - i); }},
        KeyMix{"CountersThenWords",
               [](std::uint32_t i) {
                 return i < 2000 ? std::to_string(i) : "w" + std::to_string(i % 700);
               }},
        KeyMix{"CountersThenLeadingZeros",
               [](std::uint32_t i) {
                 return i < 1500 ? std::to_string(i) : "0" + std::to_string(i % 900);
               }},
        KeyMix{"CountersThenAFarOne",
               [](std::uint32_t i) {
                 return i == 2500 ? std::string("123456789") : std::to_string(i % 2600);
               }},
        KeyMix{"SparseCounters",
               [](std::uint32_t i) { return std::to_string(std::uint64_t{i} * 7919 % 100003); }},
        KeyMix{"EmptyFirst",
               [](std::uint32_t i) { return i == 0 ? std::string() : std::to_string(i); }}),
    [](const ::testing::TestParamInfo<KeyMix>& mix) { return std::string(mix.param.name); });

// ---- the document read straight from the text ----

// Random notation texts that exercise what the document shows: schemas replaced and
// redefined, references and @ links (some to themselves), repeated and missing ids, "_",
// unlabelled data, calls and results (with @ and reference columns), functions.
std::string random_cell() {
  static const char* const kCells[] = {"1", "2", "3", "_", "", "x", "true", "[1,2]", "{\"a\":1}",
                                       "1.5", "-0", "007", "inf", "nan", "  2  ", "abc def",
                                       "\"q\"", "1e400", "99999999999999999999", "null"};
  return kCells[below(std::size(kCells))];
}

std::string random_type() {
  static const char* const kTypes[] = {"int", "str", "float", "any", "@A.id", "@B.id", "@C.x"};
  return kTypes[below(std::size(kTypes))];
}

std::string random_field_name(std::size_t i) {
  static const char* const kNames[] = {"id", "ID", "name", "@A.id", "@B.id", "@C", "@", "A",
                                       "B", "C", "v", "@XA.id"};
  return below(3) == 0 ? kNames[below(std::size(kNames))] : "f" + std::to_string(i);
}

std::string random_record(std::size_t width) {
  std::string line;
  for (std::size_t i = 0; i < width; ++i) {
    if (i > 0) line += '|';
    line += random_cell();
  }
  return line.empty() ? "_" : line;
}

std::string random_notation() {
  static const char* const kLabels[] = {"A", "B", "C", "result", "call"};
  std::string text;
  std::size_t width = 0;
  const std::size_t blocks = 1 + below(8);
  for (std::size_t b = 0; b < blocks; ++b) {
    switch (below(6)) {
      case 0:
      case 1: {
        width = 1 + below(4);
        text += "[SCHEMA:" + std::string(kLabels[below(std::size(kLabels))]) + "]\n";
        for (std::size_t i = 0; i < width; ++i) {
          text += (i > 0 ? "|" : "") + random_field_name(i) + ":" + random_type();
        }
        text += "\n\n";
        break;
      }
      case 2:
      case 3: {
        text += "[DATA]\n";
        const std::size_t records = below(5);
        for (std::size_t r = 0; r < records; ++r) {
          text += random_record(width == 0 ? 1 + below(3) : width) + "\n";
        }
        text += "\n";
        break;
      }
      case 4: {
        text += "[CALL]\n[f" + std::to_string(below(3)) + "]\n";
        for (std::size_t i = below(3); i > 0; --i) {
          text += "k" + std::to_string(below(2)) + ":" + random_cell() + "\n";
        }
        text += "\n";
        break;
      }
      default: {
        const std::size_t columns = 1 + below(3);
        text += "[RESULT]\n[";
        for (std::size_t i = 0; i < columns; ++i) {
          text += (i > 0 ? "|" : "") + random_field_name(i) + ":" + random_type();
        }
        text += "]\n";
        for (std::size_t r = below(3); r > 0; --r) text += random_record(1 + below(4)) + "\n";
        text += below(2) ? "[STATUS:str]\nSUCCESS\n[ERROR:str]\n\n"
                         : "[STATUS:str]\nERROR\n[ERROR:str]\nboom\n";
        break;
      }
    }
  }
  if (below(4) == 0) {
    text += "[FUNCTIONS]\n[g]\nDESC[d]\nIN[a:int*|b:@A.id]\nOUT[c:float]\n\n";
  }
  return text;
}

// The document read through DocumentCollector, as a JSON value and as text, against the one
// that messages_to_document makes of the messages.
TEST(DocumentCollector, ShowsWhatTheMessagesShow) {
  std::size_t read = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_notation();
    auto messages = Parser{}.read_messages(text);
    json::DocumentCollector collector(text);
    const std::optional<ParseError> error = Parser{}.read_messages(text, collector);
    ASSERT_EQ(messages.has_value(), !error.has_value()) << text;
    if (!messages) continue;
    ++read;
    const std::string expected = json::write_json(json::messages_to_document(messages.value()));
    json::ValueBuilder values;
    EXPECT_EQ(json::write_json(json::build_document(collector.parts(), values)), expected)
        << text;
    EXPECT_EQ(json::document_json(collector.parts()), expected) << text;
  }
  // Most texts must read, or the comparison above says little.
  EXPECT_GT(read, 2000u);
}

// Values the reader hands over from outside the text (none today) are copied, so they
// outlive the reader's buffers.
TEST(DocumentCollector, CopiesValuesFromOutsideTheText) {
  const std::string text = "[SCHEMA:A]\nid:int|v:str\n[DATA]\n";
  json::DocumentCollector collector(text);
  collector.message(SchemaBlock{0, "A", {{"id", dsl::Int{}}, {"v", dsl::Str{}}}});
  {
    std::string label = "A";
    std::string first = "7";
    std::string second = "seven";
    collector.begin_data(label);
    const std::string_view values[] = {first, second};
    collector.record(values);
    collector.end_data();
    label = "Z";
    first = "0";
    second = "zero";
  }
  EXPECT_EQ(json::document_json(collector.parts()), R"({"A":[{"id":7,"v":"seven"}]})");
}

}  // namespace
}  // namespace tarvik
