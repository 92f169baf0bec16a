// The JSON reader and the compact writer: the JSONTestSuite corpus, number and string edge
// cases, the depth limit, and the exact text of doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace tarvik::json {

// Declared in tarvik::json itself and not in the unnamed namespace, so that argument-dependent
// lookup from gtest finds it next to Value. A failed comparison of two values then prints their
// compact JSON instead of raw bytes.
void PrintTo(const Value& value, std::ostream* os) { *os << write_json(value); }

namespace {

namespace fs = std::filesystem;

// The path rests on the TARVIK_SHARED_DATA macro, which the build must define. corpus_files lists
// this directory when the suite is instantiated, and a directory_iterator built without an
// error_code throws if the directory cannot be opened.
const fs::path kCorpus = fs::path(TARVIK_SHARED_DATA) / "json-test-suite" / "test_parsing";

// The text of `path` in a buffer of exactly its size, so that AddressSanitizer reports any
// read past the end.
class ExactBuffer {
 public:
  // Binary mode hands every byte to the reader unchanged, including carriage returns and bytes
  // that are not valid UTF-8. The text is then copied once more into the exact-size buffer. A file
  // that cannot be opened gives an empty buffer.
  static ExactBuffer from_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return ExactBuffer(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  // make_unique<char[]> allocates exactly text.size() bytes with no terminating NUL, and memcpy
  // fills all of them. A reader that looks even one byte past the end of view() therefore reaches
  // outside the allocation, where AddressSanitizer can see it.
  explicit ExactBuffer(std::string_view text)
      : data_(std::make_unique<char[]>(text.size())), size_(text.size()) {
    std::memcpy(data_.get(), text.data(), size_);
  }
  // Every read_json call that should be checked for overreads takes its text from here, so that
  // the read is bounded by the allocation and not by a std::string's spare capacity.
  std::string_view view() const { return {data_.get(), size_}; }

 private:
  // Owns the bytes; the array carries no terminator, so its length has to be kept separately.
  std::unique_ptr<char[]> data_;
  std::size_t size_;
};

// What our reader does with each file whose outcome the suite leaves to the reader.
// Numbers: integers beyond 64 bits become doubles, values too small for a double become
// zero, values too large for one are refused. Text: anything but well-formed UTF-8 without
// lone surrogates is refused, and so is a byte order mark. Depth: 127 at most.
const std::map<std::string, bool, std::less<>> kAcceptsImplementationDefined = {
    {"i_number_double_huge_neg_exp.json", true},
    {"i_number_huge_exp.json", false},
    {"i_number_neg_int_huge_exp.json", false},
    {"i_number_pos_double_huge_exp.json", false},
    {"i_number_real_neg_overflow.json", false},
    {"i_number_real_pos_overflow.json", false},
    {"i_number_real_underflow.json", true},
    {"i_number_too_big_neg_int.json", true},
    {"i_number_too_big_pos_int.json", true},
    {"i_number_very_big_negative_int.json", true},
    {"i_object_key_lone_2nd_surrogate.json", false},
    {"i_string_1st_surrogate_but_2nd_missing.json", false},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", false},
    {"i_string_UTF-16LE_with_BOM.json", false},
    {"i_string_UTF-8_invalid_sequence.json", false},
    {"i_string_UTF8_surrogate_U+D800.json", false},
    {"i_string_incomplete_surrogate_and_escape_valid.json", false},
    {"i_string_incomplete_surrogate_pair.json", false},
    {"i_string_incomplete_surrogates_escape_valid.json", false},
    {"i_string_invalid_lonely_surrogate.json", false},
    {"i_string_invalid_surrogate.json", false},
    {"i_string_invalid_utf-8.json", false},
    {"i_string_inverted_surrogates_U+1D11E.json", false},
    {"i_string_iso_latin_1.json", false},
    {"i_string_lone_second_surrogate.json", false},
    {"i_string_lone_utf8_continuation_byte.json", false},
    {"i_string_not_in_unicode_range.json", false},
    {"i_string_overlong_sequence_2_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes.json", false},
    {"i_string_overlong_sequence_6_bytes_null.json", false},
    {"i_string_truncated-utf-8.json", false},
    {"i_string_utf16BE_no_BOM.json", false},
    {"i_string_utf16LE_no_BOM.json", false},
    {"i_structure_500_nested_arrays.json", false},
    {"i_structure_UTF-8_BOM_empty_object.json", false},
};

// Only file names are collected, and each is later resolved against kCorpus. They are sorted
// because directory_iterator gives no fixed order, and sorting keeps the test order and test names
// the same from run to run.
std::vector<std::string> corpus_files() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kCorpus))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Parameter names in gtest may hold only letters, digits and underscores. The last five
// characters, taken to be ".json", are dropped. For example "i_string_UTF8_surrogate_U+D800.json"
// becomes "i_string_UTF8_surrogate_UplusD800", and "i_string_UTF-16LE_with_BOM.json" becomes
// "i_string_UTF_16LE_with_BOM".
std::string test_name(const std::string& file) {
  std::string name;
  for (char c : file.substr(0, file.size() - 5)) {  // without ".json"
    if (c == '+') {
      name += "plus";
    } else {
      // The cast to unsigned char is needed because passing a negative char to isalnum is
      // undefined behaviour.
      name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
  }
  return name;
}

class CorpusTest : public ::testing::TestWithParam<std::string> {};

// The first letter of the file name decides the expectation: 'y' must read, 'n' must be refused,
// and 'i' is looked up in kAcceptsImplementationDefined. Every value that is read must also
// survive a write and a second read.
TEST_P(CorpusTest, ReadsAsTheFilePrefixSays) {
  const std::string& file = GetParam();
  const ExactBuffer text = ExactBuffer::from_file(kCorpus / file);
  bool expected = false;
  // An implementation-defined file without an entry in the table fails here, so a new corpus file
  // cannot pass without a decision recorded for it.
  if (file[0] == 'i') {
    const auto entry = kAcceptsImplementationDefined.find(file);
    ASSERT_NE(entry, kAcceptsImplementationDefined.end()) << "no expectation for " << file;
    expected = entry->second;
  } else {
    // Any other first letter fails, because a file in the corpus would otherwise be silently
    // treated as one that must be refused.
    ASSERT_TRUE(file[0] == 'y' || file[0] == 'n') << file;
    expected = file[0] == 'y';
  }
  // The text comes from an exact-size buffer, so a read past the end of the file is caught.
  const auto value = read_json(text.view());
  // On an unexpected refusal the message shows the reader's error, which includes the offset.
  EXPECT_EQ(static_cast<bool>(value), expected) << (value ? "read" : value.error().message);
  if (value) {
    // What was read writes back as JSON that reads as the same value.
    const std::string written = write_json(value.value());
    // The second read uses the writer's own output. It checks that the writer only produces JSON
    // that this reader accepts.
    const auto again = read_json(written);
    // This is an ASSERT because again.value() must not be used once the second read has failed.
    ASSERT_TRUE(again) << written << ": " << again.error().message;
    EXPECT_EQ(again.value(), value.value()) << written;
  }
}

// The parameters are the sorted file names, and test_name turns each one into a valid name for its
// test.
INSTANTIATE_TEST_SUITE_P(JsonTestSuite, CorpusTest, ::testing::ValuesIn(corpus_files()),
                         [](const auto& test) { return test_name(test.param); });

// This is the reverse check. A table entry whose file is misspelled or missing from the corpus
// would otherwise never be looked up.
TEST(CorpusExpectations, EveryExpectationNamesAFileOfTheCorpus) {
  for (const auto& [file, accepts] : kAcceptsImplementationDefined) {
    EXPECT_TRUE(fs::exists(kCorpus / file)) << file;
  }
}

// ---- Values read ----

struct ReadCase {
  const char* name;
  std::string_view text;
  Value expected;
};

// Builds the expected objects for kReadCases. Each member list is written in ascending key order,
// the order the reader is expected to hold them in.
Object object_of(std::vector<Object::Member> members) {
  return Object::from_members(std::move(members));
}

// Integers keep the narrowest form that holds them. 9223372036854775808, one past the int64
// maximum, becomes uint64, and 18446744073709551616, one past the uint64 maximum, becomes the
// double 2^64. Keys compare by byte, so '@' (0x40) sorts before 'B' (0x42), 'B' before 'a' (0x61),
// and 'a' before 'b'. A repeated key keeps its last value, also when the repetition is spelled
// with an escape.
const ReadCase kReadCases[] = {
    {"Zero", "0", Value(0)},
    {"Int64Max", "9223372036854775807", Value(std::numeric_limits<std::int64_t>::max())},
    {"Int64MaxPlusOneIsUnsigned", "9223372036854775808",
     Value(std::uint64_t{9223372036854775808ULL})},
    {"Uint64Max", "18446744073709551615", Value(std::numeric_limits<std::uint64_t>::max())},
    {"Uint64MaxPlusOneIsDouble", "18446744073709551616", Value(18446744073709551616.0)},
    {"Int64Min", "-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
    {"BelowInt64MinIsDouble", "-9223372036854775809", Value(-9223372036854775809.0)},
    {"NegativeInteger", "-42", Value(-42)},
    {"Fraction", "12.5", Value(12.5)},
    {"ExponentMakesADouble", "1e2", Value(100.0)},
    {"UpperCaseExponentWithSign", "-2.5E+3", Value(-2500.0)},
    {"ZeroWithFraction", "0.0", Value(0.0)},
    {"LargestDouble", "1.7976931348623157e308", Value(1.7976931348623157e308)},
    {"SmallestSubnormal", "5e-324", Value(5e-324)},
    {"RoundsUpToSmallestSubnormal", "3e-324", Value(5e-324)},
    {"UnderflowIsZero", "1e-400", Value(0.0)},
    {"HugeIntegerIsDouble", "100000000000000000000000", Value(1e23)},
    {"True", "true", Value(true)},
    {"False", "false", Value(false)},
    {"Null", "null", Value(nullptr)},
    {"WhitespaceAround", " \t\r\n[ 1 , 2 ]\n ", Value(Array{Value(1), Value(2)})},
    {"EmptyString", R"("")", Value("")},
    {"SimpleEscapes", R"("\"\\\/\b\f\n\r\t")", Value("\"\\/\b\f\n\r\t")},
    {"UnicodeEscape", R"("\u00e9\u20AC")", Value("\xc3\xa9\xe2\x82\xac")},
    {"SurrogatePair", R"("\ud834\udd1e")", Value("\xf0\x9d\x84\x9e")},
    {"HighestSurrogatePair", R"("\uDBFF\uDFFF")", Value("\xf4\x8f\xbf\xbf")},
    {"AroundTheSurrogates", R"("\ud7ff\ue000")", Value("\xed\x9f\xbf\xee\x80\x80")},
    {"EscapedNul", R"("a\u0000b")", Value(std::string("a\0b", 3))},
    {"RawUtf8AndDelete", "\"\xc3\xa9\xf0\x9f\x98\x80\x7f\"", Value("\xc3\xa9\xf0\x9f\x98\x80\x7f")},
    {"EscapesAfterLongPlainRun", R"("abcdefghijklmnop\nqrstuvwxyz\u0041")",
     Value("abcdefghijklmnop\nqrstuvwxyzA")},
    {"ObjectMembersSortedByKey", R"({"b":1,"a":2,"@":3,"B":4})",
     Value(object_of({{"@", 3}, {"B", 4}, {"a", 2}, {"b", 1}}))},
    {"RepeatedKeyKeepsTheLast", R"({"a":1,"b":2,"a":3})", Value(object_of({{"a", 3}, {"b", 2}}))},
    {"EscapedKeysCompareUnescaped", R"({"a":1,"\u0061":2})", Value(object_of({{"a", 2}}))},
    {"Nested", R"({"a":[{},[],{"b":null}]})",
     Value(object_of({{"a", Value(Array{Value(Object{}), Value(Array{}),
                                        Value(object_of({{"b", nullptr}}))})}}))},
};

// Prints only the case name, because gtest would otherwise dump the struct's bytes.
void PrintTo(const ReadCase& read, std::ostream* os) { *os << read.name; }

class ReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, ReadsTheValue) {
  // The short texts are copied into exact buffers, so reading the final digit or quote cannot look
  // one byte further unnoticed.
  const ExactBuffer text(GetParam().text);
  const auto value = read_json(text.view());
  ASSERT_TRUE(value) << value.error().message;
  EXPECT_EQ(value.value(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReadTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Equal as doubles but not the same: the sign of zero must survive.
TEST(NegativeZeroTest, MinusZeroIsNegativeZeroDouble) {
  // EXPECT_EQ against 0.0 also passes for -0.0, so signbit checks the sign on its own. The
  // is_double check makes sure "-0" is not read as the integer 0, which has no sign. "-1e-400"
  // underflows and must still keep its minus sign.
  for (std::string_view text : {"-0", "-0.0", "-0e5", "-1e-400"}) {
    const auto value = read_json(text);
    ASSERT_TRUE(value) << text;
    ASSERT_TRUE(value.value().is_double()) << text;
    EXPECT_EQ(value.value().as_double(), 0.0) << text;
    EXPECT_TRUE(std::signbit(value.value().as_double())) << text;
  }
}

struct RefusedCase {
  const char* name;
  std::string_view text;
  // The message is compared with EXPECT_EQ, so the whole text, offset included, must match.
  std::string_view message;  // how the error text starts
};

// A 1 followed by 400 zeros, written without an exponent, is still beyond the largest double
// (about 1.8e308). It is refused at offset 1, the first digit after '['.
const std::string kHugeInteger = "[1" + std::string(400, '0') + "]";

// Offsets count bytes from the start of the text. "[1,]" fails at offset 3, the ']' after the
// comma. "01" reads 0 and then reports trailing characters at offset 1. Escape errors point at the
// backslash, or at the second escape of a surrogate pair. UTF-8 errors point at the first byte of
// the bad sequence. TrailingNul gives an explicit length of 3, so the NUL byte is part of the
// text.
const RefusedCase kRefusedCases[] = {
    {"Empty", "", "unexpected end of text at offset 0"},
    {"OnlyWhitespace", " \n", "unexpected end of text at offset 2"},
    {"TrailingValue", "1 2", "trailing characters after the value at offset 2"},
    {"TrailingNul", std::string_view("[]\0", 3), "trailing characters after the value at offset 2"},
    {"ByteOrderMark", "\xef\xbb\xbf{}", "unexpected character at offset 0"},
    {"TrailingComma", "[1,]", "unexpected character at offset 3"},
    {"MissingComma", "[1 2]", "unexpected character at offset 3"},
    {"KeyWithoutValue", R"({"a"})", "unexpected character at offset 4"},
    {"NonStringKey", "{1:2}", "unexpected character at offset 1"},
    {"Unclosed", "[1", "unexpected end of text at offset 2"},
    {"LeadingZero", "01", "trailing characters after the value at offset 1"},
    {"LeadingPlus", "+1", "unexpected character at offset 0"},
    {"PointWithoutDigits", "1.", "invalid number at offset 2"},
    {"LeadingPoint", ".5", "unexpected character at offset 0"},
    {"ExponentWithoutDigits", "1e+", "invalid number at offset 3"},
    {"LoneMinus", "-", "invalid number at offset 1"},
    {"Overflow", "1e400", "number out of the range of a double at offset 0"},
    {"NegativeOverflow", "[-1.5e309]", "number out of the range of a double at offset 1"},
    {"HugeIntegerBeyondDouble", kHugeInteger, "number out of the range of a double at offset 1"},
    {"TruncatedLiteral", "tru", "unexpected character at offset 0"},
    {"CapitalisedLiteral", "True", "unexpected character at offset 0"},
    {"UnterminatedString", R"("abc)", "unexpected end of text at offset 4"},
    {"RawLineFeedInString", "\"a\nb\"", "control character in string at offset 2"},
    {"RawTabInString", "\"a\tb\"", "control character in string at offset 2"},
    {"UnknownEscape", R"("\x41")", "invalid escape at offset 1"},
    {"ShortUnicodeEscape", R"("\u12")", "invalid escape at offset 1"},
    {"BadHexDigit", R"("\u12G4")", "invalid escape at offset 1"},
    {"BadHexDigitInLowSurrogate", R"("\ud834\udd1x")", "invalid escape at offset 7"},
    {"LoneHighSurrogate", R"("\ud800")", "lone surrogate in \\u escape at offset 1"},
    {"LoneLowSurrogate", R"("x\udc00")", "lone surrogate in \\u escape at offset 2"},
    {"LoneLastLowSurrogate", R"("\uDFFF")", "lone surrogate in \\u escape at offset 1"},
    {"LastHighSurrogateAlone", R"("\udbff")", "lone surrogate in \\u escape at offset 1"},
    {"HighSurrogateThenLetter", R"("\ud800\u0041")", "lone surrogate in \\u escape at offset 1"},
    {"SurrogatesInverted", R"("\udd1e\ud834")", "lone surrogate in \\u escape at offset 1"},
    {"EncodedSurrogate", "\"\xed\xa0\x80\"", "invalid UTF-8 at offset 1"},
    {"OverlongSlash", "\"\xc0\xaf\"", "invalid UTF-8 at offset 1"},
    {"OverlongThreeBytes", "\"\xe0\x80\xaf\"", "invalid UTF-8 at offset 1"},
    {"AboveUnicode", "\"\xf4\x90\x80\x80\"", "invalid UTF-8 at offset 1"},
    {"TruncatedSequence", "\"\xe2\x82\"", "invalid UTF-8 at offset 1"},
    {"SequenceCutByEnd", "\"\xe2\x82", "invalid UTF-8 at offset 1"},
    {"LoneContinuation", "\"ab\x80\"", "invalid UTF-8 at offset 3"},
    {"NonAsciiAfterPlainRun", "\"abcdefghijklmnopq\xff\"", "invalid UTF-8 at offset 18"},
    {"NonAsciiOutsideString", "[\xc3\xa9]", "unexpected character at offset 1"},
};

void PrintTo(const RefusedCase& refused, std::ostream* os) { *os << refused.name; }

class RefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTest, RefusesWithItsFault) {
  const ExactBuffer text(GetParam().text);
  const auto value = read_json(text.view());
  // The streamed expression is evaluated only when the assertion fails, that is when a value was
  // read. So value() is never called on an error here.
  ASSERT_FALSE(value) << write_json(value.value());
  EXPECT_EQ(value.error().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Reader, RefusedTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- Depth ----

std::string nested_arrays(std::size_t depth) {
  // Opens depth arrays and then closes them all. For example, 2 gives "[[]]", with two arrays open
  // at the deepest point.
  return std::string(depth, '[') + std::string(depth, ']');
}

// Each level is an object with the single key "k", and the innermost one holds 1. For example, 2
// gives {"k":{"k":1}}.
std::string nested_objects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"k\":";
  text += "1";
  text += std::string(depth, '}');
  return text;
}

// Arrays and objects count together. One array around 126 objects reaches 127 open at once and is
// still accepted.
TEST(DepthTest, ReadsUpTo127OpenArraysAndObjects) {
  EXPECT_TRUE(read_json(nested_arrays(127)));
  EXPECT_TRUE(read_json(nested_objects(127)));
  EXPECT_TRUE(read_json("[" + nested_objects(126) + "]"));
  // Siblings do not add up: the limit is on containers open at once.
  EXPECT_TRUE(read_json("[" + nested_arrays(126) + "," + nested_arrays(126) + "]"));
}

// The prefix check with rfind(…, 0) == 0 is true only when the message begins with that text, so
// the offset that follows is left free.
TEST(DepthTest, RefusesTheLevelBeyond) {
  for (const std::string& text :
       {nested_arrays(128), nested_objects(128), "{\"a\":" + nested_arrays(127) + "}"}) {
    const auto value = read_json(text);
    ASSERT_FALSE(value);
    // The third text counts one object plus 127 arrays, giving 128 open containers.
    EXPECT_EQ(value.error().message.rfind("more than 127 arrays and objects open", 0), 0U)
        << value.error().message;
  }
}

// Only the refusal is checked. The test shows its worth by returning at all, which a reader that
// recursed once per bracket might not do a million levels deep.
TEST(DepthTest, StopsAMillionOpeningBracketsWithoutDescendingIntoThem) {
  EXPECT_FALSE(read_json(std::string(1'000'000, '[')));
  std::string objects;
  for (int i = 0; i < 1'000'000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(read_json(objects));
}

// ---- Writer ----

struct DoubleCase {
  double value;
  std::string_view text;
};

void PrintTo(const DoubleCase& double_case, std::ostream* os) { *os << double_case.text; }

class DoubleTest : public ::testing::TestWithParam<DoubleCase> {};

// Bits are compared with memcmp because == treats -0.0 and 0.0 as equal. from_chars in its default
// general format accepts both the positional and the scientific layouts. If the parse fails, back
// keeps its 0 and the comparison fails unless the value is +0.0.
TEST_P(DoubleTest, WritesShortestDigitsInItsLayout) {
  std::string out;
  append_double(out, GetParam().value);
  EXPECT_EQ(out, GetParam().text);
  double back = 0;
  std::from_chars(out.data(), out.data() + out.size(), back);
  EXPECT_EQ(std::memcmp(&back, &GetParam().value, sizeof back), 0)
      << out << " reads back differently";
}

// The positional layout is used while the decimal exponent lies in -5..15, and it always has a
// fraction, ".0" for whole numbers. Outside that range the layout is scientific, with a '+' before
// positive exponents. For example, 9.999999999999998e15 (exponent 15) writes in full, 1e16 gives
// "1e+16", 1e-5 gives "0.00001" and 1e-6 gives "1e-6". 0.1 + 0.2 needs 17 digits to read back
// exactly.
const DoubleCase kDoubleCases[] = {
    {0.0, "0.0"},
    {-0.0, "-0.0"},
    {3.0, "3.0"},
    {-3.0, "-3.0"},
    {12.5, "12.5"},
    {0.5, "0.5"},
    {100.0, "100.0"},
    {1e15, "1000000000000000.0"},
    {1.5e15, "1500000000000000.0"},
    {9.999999999999998e15, "9999999999999998.0"},
    {1e16, "1e+16"},
    {1.2345e16, "1.2345e+16"},
    {123456789012.25, "123456789012.25"},
    {1e-5, "0.00001"},
    {1.25e-5, "0.0000125"},
    {1e-6, "1e-6"},
    {1.5e-7, "1.5e-7"},
    {-1.5e-7, "-1.5e-7"},
    {5e-324, "5e-324"},
    {1.7976931348623157e308, "1.7976931348623157e+308"},
    {0.1 + 0.2, "0.30000000000000004"},
    {2.5e+300, "2.5e+300"},
    {1e100, "1e+100"},
    {0.1, "0.1"},
    {1.0 / 3.0, "0.3333333333333333"},
};

INSTANTIATE_TEST_SUITE_P(Writer, DoubleTest, ::testing::ValuesIn(kDoubleCases));

TEST(DoubleWriterTest, NonFiniteWritesNullSoTheTextStaysJson) {
  // JSON has no infinity or NaN, so writing null keeps the output readable as JSON, at the cost of
  // the number.
  EXPECT_EQ(write_json(Value(std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(write_json(Value(-std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(write_json(Value(std::numeric_limits<double>::quiet_NaN())), "null");
}

// The exponent of the first significant digit, from the text, independent of the writer.
int decimal_exponent(double magnitude) {
  // %.16e prints 17 significant digits and then 'e' with a signed exponent, which atoi reads. For
  // example, 0.00125 gives "1.2500000000000000e-03" and therefore -3.
  char text[64];
  std::snprintf(text, sizeof text, "%.16e", magnitude);
  return std::atoi(std::strchr(text, 'e') + 1);
}

// Random bit patterns cover every exponent and digit count: each double must read back
// bit for bit, and take the positional form exactly when its exponent is in -5..15.
TEST(DoubleWriterTest, RandomDoublesRoundTripInTheRightLayout) {
  // A fixed seed makes every failing pattern repeat on the next run.
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t bits = random();
    double value = 0;
    // Copying random bits into a double reaches subnormals, negatives and every exponent, which
    // random decimal values would rarely hit. NaN and the infinities are skipped because they
    // write as "null".
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    std::string out;
    append_double(out, value);
    const auto read = read_json(out);
    ASSERT_TRUE(read) << out;
    ASSERT_TRUE(read.value().is_double()) << out;
    const double back = read.value().as_double();
    ASSERT_EQ(std::memcmp(&back, &value, sizeof back), 0) << out;
    // Zero, of either sign, has no first significant digit to place, so only its round trip is
    // checked.
    if (value == 0) continue;
    const bool scientific = out.find('e') != std::string::npos;
    const int exponent = decimal_exponent(std::fabs(value));
    // %.16e may round 9.99..e15 up to 1e16; near the two edges the digits decide, and the
    // table above covers those.
    if (exponent > -5 && exponent < 15) {
      ASSERT_FALSE(scientific) << out;
      // The positional layout must keep a point, because "100" would read back as an integer and
      // fail the is_double check above.
      ASSERT_NE(out.find(".", 0), std::string::npos) << out;
    } else if (exponent < -6 || exponent > 16) {
      ASSERT_TRUE(scientific) << out;
    }
  }
}

TEST(WriterTest, EscapesExactlyTheCharactersJsonRequires) {
  std::string text;
  // The characters are appended one at a time so the NUL at code 0 stays in the string. A string
  // literal would end there.
  for (int c = 0; c < 0x20; ++c) text += static_cast<char>(c);
  text += "\"\\/\x7f\xc3\xa9";
  std::string expected =
      "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r"
      "\\u000e\\u000f\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018"
      "\\u0019\\u001a\\u001b\\u001c\\u001d\\u001e\\u001f\\\"\\\\/\x7f\xc3\xa9\"";
  std::string out;
  append_string(out, text);
  EXPECT_EQ(out, expected);
}

// A character needing an escape at every position of strings around the eight-byte steps.
TEST(WriterTest, EscapesAtEveryPositionOfAWord) {
  // Lengths up to 24 span three eight-byte words, so the special byte lands at every offset within
  // a word, including the first and last bytes.
  for (std::size_t length = 1; length <= 24; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char special : {'"', '\\', '\n', '\x01'}) {
        std::string text(length, 'a');
        text[at] = special;
        const std::string written = write_json(Value(text));
        const auto back = read_json(written);
        ASSERT_TRUE(back) << written;
        ASSERT_EQ(back.value(), Value(text)) << written;
        ASSERT_EQ(written.size(), length + 2 + (special == '\x01' ? 5 : 1)) << written;
      }
    }
  }
}

// The reader's scan of plain text must stop at a special byte wherever it stands.
TEST(ReaderTest, FindsSpecialBytesAtEveryPositionOfAWord) {
  for (std::size_t length = 1; length <= 24; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      std::string inner(length, 'b');
      std::string escaped = inner;
      // Replacing one 'b' with a backslash and 'n' makes the text one byte longer, while the value
      // read back has the original length.
      escaped.replace(at, 1, "\\n");
      const auto read = read_json(ExactBuffer("\"" + escaped + "\"").view());
      ASSERT_TRUE(read) << escaped;
      inner[at] = '\n';
      ASSERT_EQ(read.value(), Value(inner));
      std::string raw = "\"" + inner + "\"";  // a raw line feed is refused wherever it is
      ASSERT_FALSE(read_json(ExactBuffer(raw).view())) << at;
      std::string invalid = "\"" + std::string(length, 'b') + "\"";
      // The byte 0xff never occurs in UTF-8, so it must be refused wherever it stands.
      invalid[1 + at] = '\xff';
      ASSERT_FALSE(read_json(ExactBuffer(invalid).view())) << at;
      // Without a closing quote, the scan has to stop at the exact end of the buffer, where an
      // overread would show.
      std::string unterminated = "\"" + std::string(length, 'b');
      ASSERT_FALSE(read_json(ExactBuffer(unterminated).view())) << length;
    }
  }
}

TEST(WriterTest, WritesIntegersAndWords) {
  // The extremes of both integer types are written in full, with no exponent or fraction.
  EXPECT_EQ(write_json(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(write_json(Value(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(write_json(Value(-5)), "-5");
  EXPECT_EQ(write_json(Value(0)), "0");
  EXPECT_EQ(write_json(Value(true)), "true");
  EXPECT_EQ(write_json(Value(false)), "false");
  EXPECT_EQ(write_json(Value(nullptr)), "null");
}

// The members are set out of order but written sorted by byte: '@' (0x40) before 'I' (0x49) before
// 'i' (0x69). The integer 1 writes without a fraction, while the double 1.5 keeps its own.
TEST(WriterTest, WritesCompactWithMembersInKeyOrder) {
  Object inner;
  inner.set("z", Value(Array{}));
  inner.set("a", Value(Object{}));
  Object outer;
  outer.set("id", Value(1));
  outer.set("ID", Value(Array{Value(1.5), Value("x"), Value(nullptr), Value(inner)}));
  outer.set("@ref", Value(false));
  EXPECT_EQ(write_json(Value(outer)),
            R"({"@ref":false,"ID":[1.5,"x",null,{"a":{},"z":[]}],"id":1})");
  EXPECT_EQ(write_json(Value(Array{})), "[]");
  EXPECT_EQ(write_json(Value(Object{})), "{}");
}

TEST(WriterTest, AppendsToWhatIsAlreadyThere) {
  std::string out = "x=";
  // The output follows what is already in the string rather than replacing it.
  append_json(out, Value(Array{Value(1), Value(2)}));
  EXPECT_EQ(out, "x=[1,2]");
}

// Values built in code have no depth limit; writing one must not recurse per level.
TEST(WriterTest, WritesAVeryDeepValue) {
  // This is far beyond the 127 levels the reader allows, because the limit applies only to reading
  // text.
  constexpr std::size_t kDepth = 200'000;
  Value value(Array{});
  for (std::size_t i = 0; i < kDepth; ++i) {
    Array wrapper;  // not Array{...}: an initializer list would copy the whole value
    // The current value is moved in, so each step is constant-time. It is assigned a new wrapper
    // on the next line before it is used again.
    wrapper.push_back(std::move(value));
    value = Value(std::move(wrapper));
  }
  const std::string written = write_json(value);
  // kDepth wrappers around the innermost empty array make kDepth + 1 arrays.
  EXPECT_EQ(written, nested_arrays(kDepth + 1));
  // Take the value apart iteratively, so that its destructor does not recurse either.
  while (!value.as_array().empty()) {
    // The child is first moved into a local. The assignment then destroys a parent whose only
    // element has already been moved from, so each pass takes apart one level.
    Value inner = std::move(value.as_array().front());
    value = std::move(inner);
  }
}

}  // namespace
}  // namespace tarvik::json
