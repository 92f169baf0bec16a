// The reader's pieces on their own: the line cursor, trimming, type words and parameter lists,
// record lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "message_printer.h"
#include "parser/line_cursor.h"
#include "parser/record.h"
#include "parser/trim.h"
#include "parser/type_words.h"

namespace tarvik {
namespace {

// ---------------------------------------------------------------------------------------------
// Line cutting.

struct SplitCase {
  // Becomes the generated test name, so each must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

// Each case pairs a text with the lines the cursor must yield. Only a CR directly before an LF is
// dropped along with it, so a CR at the end of input or in mid-line stays, and in a\r\r\n just one
// CR goes. A final LF ends the last line without starting an empty one, while empty input yields
// no lines at all.
const SplitCase kSplitCases[] = {
    {"empty_input_has_no_lines", "", {}},
    {"lone_lf_is_one_empty_line", "\n", {""}},
    {"final_lf_adds_no_line", "a\nb\n", {"a", "b"}},
    {"text_after_last_lf_is_a_line", "a\nb", {"a", "b"}},
    {"crlf_removed", "a\r\nb\r\n", {"a", "b"}},
    {"crlf_and_lf_mixed", "a\r\n\r\nb\nc", {"a", "", "b", "c"}},
    {"lone_cr_at_end_of_input_kept", "a\r", {"a\r"}},
    {"lone_cr_inside_kept", "a\rb\n\r", {"a\rb", "\r"}},
    {"only_one_cr_removed", "a\r\r\n", {"a\r"}},
    {"blank_lines_kept", "\n\n \n", {"", "", " "}},
    {"nul_bytes_are_plain_bytes", std::string("a\0b\n\0", 5), {std::string("a\0b", 3), std::string("\0", 1)}},
};

class LineCursorSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LineCursorSplitTest, CutsLines) {
  const std::string& text = GetParam().text;
  // An exact-size copy: a read past the last byte shows under AddressSanitizer.
  std::unique_ptr<char[]> copy(new char[text.size()]);
  std::copy(text.begin(), text.end(), copy.get());
  // The cursor sees exactly text.size() bytes with no terminating NUL after them, so it must stop
  // by length alone; for empty text the array has length zero.
  LineCursor cursor(std::string_view(copy.get(), text.size()));
  std::vector<std::string> lines;
  while (std::optional<std::string_view> line = cursor.next_line()) lines.emplace_back(*line);
  EXPECT_EQ(lines, GetParam().lines);
  // Once next_line has returned nullopt, both peek and further next_line calls must keep returning
  // nothing.
  EXPECT_FALSE(cursor.peek());
  EXPECT_FALSE(cursor.next_line());
}

// The third argument names each instance after its case, e.g.
// LineCursor/LineCursorSplitTest.CutsLines/crlf_removed.
INSTANTIATE_TEST_SUITE_P(LineCursor, LineCursorSplitTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& test) { return std::string(test.param.name); });

// peek reads a line without taking it, and repeated peeks return the same line; consume drops the
// held line, and next_line hands back a held line before reading further. Consuming with nothing
// held changes nothing.
TEST(LineCursor, PeekHoldsTheLineUntilConsumed) {
  LineCursor cursor("one\ntwo\nthree");
  EXPECT_EQ(cursor.peek(), "one");
  EXPECT_EQ(cursor.peek(), "one");
  cursor.consume();
  EXPECT_EQ(cursor.peek(), "two");
  EXPECT_EQ(cursor.next_line(), "two");  // the held line, not the one after it
  EXPECT_EQ(cursor.next_line(), "three");
  EXPECT_EQ(cursor.peek(), std::nullopt);
  cursor.consume();  // nothing held: harmless
  EXPECT_EQ(cursor.next_line(), std::nullopt);
}

TEST(LineCursor, LinesReferIntoTheInput) {
  const std::string text = "ab\r\ncd";
  LineCursor cursor(text);
  const std::optional<std::string_view> first = cursor.next_line();
  const std::optional<std::string_view> second = cursor.next_line();
  ASSERT_TRUE(first && second);
  // Lines are views into the caller's text, not copies: the second starts 4 bytes in, after a, b,
  // CR and LF, so the text must outlive every line taken from it.
  EXPECT_EQ(first->data(), text.data());
  EXPECT_EQ(second->data(), text.data() + 4);
}

// ---------------------------------------------------------------------------------------------
// Trimming: every White_Space character at either end, nothing inside, nothing else.

struct TrimCase {
  const char* name;
  std::string text;
  std::string trimmed;
};

// Each case lists a text and its trimmed form. White_Space characters are removed in runs of any
// mix at both ends, while characters that only look blank stay, as does White_Space sitting before
// a final non-space character. Broken or truncated UTF-8 at an end is kept whole rather than
// partly matched.
const TrimCase kTrimCases[] = {
    {"nothing_to_trim", "a b", "a b"},
    {"empty", "", ""},
    {"all_white_space", " \t\r\n\v\f", ""},
    {"ascii_white_space", "\t\n\v\f\r x \t\n\v\f\r", "x"},
    {"next_line_u0085", "\xC2\x85x\xC2\x85", "x"},
    {"no_break_space_u00a0", "\xC2\xA0x\xC2\xA0", "x"},
    {"ogham_space_u1680", "\xE1\x9A\x80x\xE1\x9A\x80", "x"},
    {"en_quad_u2000", "\xE2\x80\x80x\xE2\x80\x80", "x"},
    {"hair_space_u200a", "\xE2\x80\x8Ax\xE2\x80\x8A", "x"},
    {"line_separator_u2028", "\xE2\x80\xA8x\xE2\x80\xA8", "x"},
    {"paragraph_separator_u2029", "\xE2\x80\xA9x\xE2\x80\xA9", "x"},
    {"narrow_no_break_space_u202f", "\xE2\x80\xAFx\xE2\x80\xAF", "x"},
    {"medium_math_space_u205f", "\xE2\x81\x9Fx\xE2\x81\x9F", "x"},
    {"ideographic_space_u3000", "\xE3\x80\x80x\xE3\x80\x80", "x"},
    {"mixed_runs", " \xE3\x80\x80\t\xC2\xA0x y\xE2\x80\xA8\r\xC2\x85 ", "x y"},
    {"inside_untouched", "a\xC2\xA0 \xE3\x80\x80\tb", "a\xC2\xA0 \xE3\x80\x80\tb"},
    {"lone_cr_at_ends", "\rx\r", "x"},
    // Characters that look blank but are not White_Space stay.
    {"zero_width_space_u200b_kept", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},
    {"byte_order_mark_ufeff_kept", "\xEF\xBB\xBFx\xEF\xBB\xBF", "\xEF\xBB\xBFx\xEF\xBB\xBF"},
    {"mongolian_vowel_separator_u180e_kept", "\xE1\xA0\x8E", "\xE1\xA0\x8E"},
    {"u2010_hyphen_kept", "\xE2\x80\x90x\xE2\x80\x90", "\xE2\x80\x90x\xE2\x80\x90"},
    {"u00a9_kept", "\xC2\xA9", "\xC2\xA9"},
    {"u3001_kept", "\xE3\x80\x81", "\xE3\x80\x81"},
    // Only a whole character at the very end counts: U+00A0 before a final U+0001 is inside.
    {"white_space_before_final_control_kept", "x\xC2\xA0\x01", "x\xC2\xA0\x01"},
    // Broken UTF-8 at the ends is kept, and nothing reads outside the text.
    {"truncated_u3000_kept", "\xE3\x80", "\xE3\x80"},
    {"lone_lead_byte_kept", "\xC2", "\xC2"},
    {"lone_continuation_bytes_kept", "\xA0x\x80\x80", "\xA0x\x80\x80"},
    {"nul_kept", std::string("\0x\0", 3), std::string("\0x\0", 3)},
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, RemovesWhiteSpaceAtBothEnds) {
  const std::string& text = GetParam().text;
  // The same exact-size copy as in the line tests, so a trim that reads past the last byte shows
  // under AddressSanitizer.
  std::unique_ptr<char[]> copy(new char[text.size()]);
  std::copy(text.begin(), text.end(), copy.get());
  const std::string_view view(copy.get(), text.size());
  const std::string_view trimmed = trim(view);
  EXPECT_EQ(trimmed, GetParam().trimmed);
  // A trimmed line is always a piece of the line it came from.
  EXPECT_GE(trimmed.data(), view.data());
  // Together with the check above, this requires trim to return a subview of its input rather than
  // a new string.
  EXPECT_LE(trimmed.data() + trimmed.size(), view.data() + view.size());
}

INSTANTIATE_TEST_SUITE_P(Trim, TrimTest, ::testing::ValuesIn(kTrimCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Whole markers are removed as often as they repeat, at one end only, so a partial marker stays:
// IN[IN[IN loses two IN[ and keeps IN. strip_brackets removes leading [ and trailing ] and keeps
// inner spaces.
TEST(StripMarkers, RemovesRepeatedMarkersAtOneEnd) {
  EXPECT_EQ(strip_leading("[[[a[", "["), "a[");
  EXPECT_EQ(strip_trailing("]a]]]", "]"), "]a");
  EXPECT_EQ(strip_leading("IN[IN[IN", "IN["), "IN");
  EXPECT_EQ(strip_brackets("[[]]"), "");
  EXPECT_EQ(strip_brackets("[ a ]"), " a ");
}

// ---------------------------------------------------------------------------------------------
// Type words.

struct TypeCase {
  const char* name;
  std::string text;
  std::optional<DslType> type;  // none: fails with `error`
  // Compared with the full message text; the error kind is checked separately as UnknownType.
  std::string error;
};

// A shared Int value so the many cases expecting it stay short.
const DslType kInt = dsl::Int{};

// Stars may surround the word in any number, mixed with spaces, and are removed only at the ends,
// so in*t fails. Reference parts are kept verbatim between @ and the single dot. A failed plain
// word is reported as left after the stars go, untrimmed: * integer reports one space from the
// message plus the kept one. A failed reference is reported trimmed.
const TypeCase kTypeCases[] = {
    {"int", "int", kInt, ""},
    {"str", "str", dsl::Str{}, ""},
    {"float", "float", dsl::Float{}, ""},
    {"any", "any", dsl::Any{}, ""},
    {"spaces_around", " int ", kInt, ""},
    {"unicode_spaces_around", "\xE3\x80\x80int\xC2\xA0", kInt, ""},
    {"star_after", "int*", kInt, ""},
    {"star_before", "*int", kInt, ""},
    {"stars_both_sides", "**int**", kInt, ""},
    {"stars_and_spaces_interleaved", "* * int * *", kInt, ""},
    {"reference", "@users.id", dsl::Reference{"users", "id"}, ""},
    {"reference_starred", "@users.id*", dsl::Reference{"users", "id"}, ""},
    {"reference_empty_label", "@.id", dsl::Reference{"", "id"}, ""},
    {"reference_empty_both", "@.", dsl::Reference{"", ""}, ""},
    {"reference_parts_verbatim", "@ a . b", dsl::Reference{" a ", " b"}, ""},
    {"reference_with_star_inside", "@a*.b", dsl::Reference{"a*", "b"}, ""},
    {"word_too_long", "integer", std::nullopt, "Unknown type: integer"},
    {"word_case_matters", "Int", std::nullopt, "Unknown type: Int"},
    {"upper_case", "INT", std::nullopt, "Unknown type: INT"},
    {"empty", "", std::nullopt, "Unknown type: "},
    {"blank_reported_untrimmed", "  ", std::nullopt, "Unknown type:   "},
    {"unknown_reported_untrimmed", " integer", std::nullopt, "Unknown type:  integer"},
    {"star_only", "*", std::nullopt, "Unknown type: "},
    {"after_star_untrimmed", "* integer", std::nullopt, "Unknown type:  integer"},
    {"reference_without_dot", "@users", std::nullopt, "Unknown type: @users"},
    {"reference_two_dots", "@a.b.c", std::nullopt, "Unknown type: @a.b.c"},
    {"reference_reported_trimmed", " @a.b.c ", std::nullopt, "Unknown type: @a.b.c"},
    {"at_alone", "@", std::nullopt, "Unknown type: @"},
    {"star_inside", "in*t", std::nullopt, "Unknown type: in*t"},
};

class ParseTypeTest : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ParseTypeTest, ReadsTypeWord) {
  Result<DslType, ParseError> type = parse_type(GetParam().text);
  // An expected type means parsing must succeed; ASSERT stops before value() is read on failure
  // and prints the error's message.
  if (GetParam().type) {
    ASSERT_TRUE(type) << type.error().message();
    EXPECT_EQ(type.value(), *GetParam().type);
  } else {
    ASSERT_FALSE(type);
    EXPECT_EQ(type.error().kind, ParseErrorKind::UnknownType);
    EXPECT_EQ(type.error().message(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(TypeWords, ParseTypeTest, ::testing::ValuesIn(kTypeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// With 50,000 stars on each side the parse must still finish and find any, and stars with no word
// between them fail, as star_only does.
TEST(ParseType, LongStarRunsEnd) {
  const std::string stars(50000, '*');
  Result<DslType, ParseError> type = parse_type(stars + " any " + stars);
  ASSERT_TRUE(type);
  EXPECT_EQ(type.value(), DslType(dsl::Any{}));
  EXPECT_FALSE(parse_type(stars));
}

// ---------------------------------------------------------------------------------------------
// Parameter lists of IN and OUT lines.

struct ParamsCase {
  const char* name;
  std::string line;
  std::vector<FunctionParam> params;
  std::string error;  // non-empty: the expected failure
};

// A star directly after the type marks the parameter required; a star followed by a space, or one
// before the type, still parses but leaves it optional. Names keep their spaces and duplicates
// stay in order. An IN[ and an OUT[ marker are both stripped, as are repeated closing brackets.
// Errors come from the first bad piece, left to right, so a missing colon in a wins over the
// unknown type in b:nope.
const ParamsCase kParamsCases[] = {
    {"required_marked_by_star", "IN[city:str*|days:int]",
     {{"city", dsl::Str{}, true}, {"days", kInt, false}}, ""},
    {"empty_list", "IN[]", {}, ""},
    {"closing_brackets_repeated", "IN[]]]", {}, ""},
    {"bare_marker", "OUT[", {}, ""},
    {"space_before_star", "IN[city: str*]", {{"city", dsl::Str{}, true}}, ""},
    {"star_then_space_not_required", "IN[city:str* |days:int]",
     {{"city", dsl::Str{}, false}, {"days", kInt, false}}, ""},
    {"leading_star_not_required", "IN[a:*int]", {{"a", kInt, false}}, ""},
    {"names_verbatim", "IN[ city :str]", {{" city ", dsl::Str{}, false}}, ""},
    {"both_markers_removed", "IN[OUT[a:int]", {{"a", kInt, false}}, ""},
    {"reference_required", "OUT[u:@users.id*]", {{"u", dsl::Reference{"users", "id"}, true}}, ""},
    {"duplicate_names_kept", "IN[a:int|a:str]", {{"a", kInt, false}, {"a", dsl::Str{}, false}}, ""},
    {"empty_piece", "IN[a:int||b:str]", {}, "Malformed line: Invalid parameter definition: "},
    {"two_colons", "IN[a:int:x]", {}, "Malformed line: Invalid parameter definition: a:int:x"},
    {"no_colon", "IN[a]", {}, "Malformed line: Invalid parameter definition: a"},
    {"unknown_type_after_good_piece", "IN[a:int|b:string*]", {}, "Unknown type: string"},
    {"first_bad_piece_wins", "IN[a|b:nope]", {}, "Malformed line: Invalid parameter definition: a"},
};

class ParseParamsTest : public ::testing::TestWithParam<ParamsCase> {};

TEST_P(ParseParamsTest, ReadsParameterList) {
  Result<std::vector<FunctionParam>, ParseError> params = parse_params(GetParam().line);
  // An empty error means success is expected; the list is compared item by item on name, type and
  // required flag.
  if (GetParam().error.empty()) {
    ASSERT_TRUE(params) << params.error().message();
    EXPECT_EQ(params.value(), GetParam().params);
  } else {
    ASSERT_FALSE(params);
    EXPECT_EQ(params.error().message(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(Params, ParseParamsTest, ::testing::ValuesIn(kParamsCases),
                         [](const auto& test) { return std::string(test.param.name); });

// for_each_definition splits the text at bars and each piece at its colon, passing name and type
// text untrimmed to the callback. It returns nullopt when every piece is accepted; otherwise it
// returns the callback's first error without visiting later pieces.
TEST(DefinitionList, HandsPiecesOverInOrderAndStopsAtTheFirstError) {
  std::vector<std::string> seen;
  auto collect = [&](const Definition& d) -> std::optional<ParseError> {
    seen.push_back(std::string(d.name) + "=" + std::string(d.type_text));
    if (d.type_text == "stop") return ParseError::unknown_type("stop");
    return std::nullopt;
  };
  // The piece c: reaches the callback with an empty type, so judging the type is left to the
  // callback.
  EXPECT_FALSE(for_each_definition(" a : b|c:", LineFault::InvalidFieldDefinition, collect));
  EXPECT_EQ(seen, (std::vector<std::string>{" a = b", "c="}));

  seen.clear();
  std::optional<ParseError> error =
      for_each_definition("a:1|b:stop|c:2", LineFault::InvalidFieldDefinition, collect);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Unknown type: stop");
  EXPECT_EQ(seen, (std::vector<std::string>{"a=1", "b=stop"}));

  seen.clear();
  // Empty text is itself an error, built from the fault passed in, and the callback never runs.
  error = for_each_definition("", LineFault::InvalidResultHeader, collect);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->message(), "Malformed line: Invalid result header: ");
  EXPECT_TRUE(seen.empty());
}

// ---------------------------------------------------------------------------------------------
// Record lines.

struct RecordCase {
  const char* name;
  std::string line;
  Record values;
};

// A line splits at every bar, and each value is trimmed of White_Space. A value that is a single
// underscore after trimming stands for the empty string, while longer underscore runs and other
// text stay. An empty line still gives one empty value, and a trailing bar adds one.
const RecordCase kRecordCases[] = {
    {"one_value", "a", {"a"}},
    {"empty_line_is_one_empty_value", "", {""}},
    {"bar_alone_is_two_empty_values", "|", {"", ""}},
    {"values_trimmed", " a |\tb\xC2\xA0|\xE3\x80\x80" "c", {"a", "b", "c"}},
    {"underscore_alone_is_empty", "_| _ |__|a_", {"", "", "__", "a_"}},
    {"inside_kept", "a b\xC2\xA0" "c|x:y", {"a b\xC2\xA0" "c", "x:y"}},
    {"trailing_bar", "1|", {"1", ""}},
};

class SplitRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SplitRecordTest, CutsValues) {
  const std::string& line = GetParam().line;
  std::unique_ptr<char[]> copy(new char[line.size()]);
  std::copy(line.begin(), line.end(), copy.get());
  // Alone, and as a line inside a longer text that the search may read past it.
  const std::string longer = line + "\n|x|y|" + std::string(32, '|');
  // values is shared by both runs and not cleared between them, so the second run passes only if
  // split_values replaces what was there.
  std::vector<std::string_view> values;
  for (const auto& [text, readable_end] :
       {std::pair<std::string_view, const char*>(std::string_view(copy.get(), line.size()),
                                                 copy.get() + line.size()),
        std::pair(std::string_view(longer).substr(0, line.size()),
                  longer.data() + longer.size())}) {
    // readable_end marks how far split_values may read, which can lie past the line's end; in the
    // longer text, bars and a line break follow the line, so taking any value from beyond it would
    // change the result.
    split_values(text, values, readable_end);
    EXPECT_EQ(Record(values.begin(), values.end()), GetParam().values);
  }
}

INSTANTIATE_TEST_SUITE_P(Records, SplitRecordTest, ::testing::ValuesIn(kRecordCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace tarvik
