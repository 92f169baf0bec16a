/*
 * Turns type words and definition lists into model values. parse_type loops, trimming White_Space
 * and dropping one star per pass, until a plain word or an "@label.field" reference is left or the
 * word is unknown. parse_params unwraps an IN or OUT line, walks its pieces with
 * for_each_definition, records whether each raw type text ends with a star and then reads the type
 * with parse_type.
 */
#include "parser/type_words.h"

#include <string>

#include "parser/trim.h"

namespace tarvik {
namespace {

std::optional<DslType> plain_type(std::string_view word) noexcept {
  if (word == "int") return dsl::Int{};
  if (word == "str") return dsl::Str{};
  if (word == "float") return dsl::Float{};
  if (word == "any") return dsl::Any{};
  return std::nullopt;
}

// `word` begins with "@"; the rest must hold exactly one "." between label and field.
Result<DslType, ParseError> reference_type(std::string_view word) {
  // "@users.id" gives label "users" and field "id"; "@ab" and "@a.b.c" fail, while "@.id" passes
  // with an empty label.
  const std::string_view rest = word.substr(1);
  const std::size_t dot = rest.find('.');
  if (dot == std::string_view::npos || rest.find('.', dot + 1) != std::string_view::npos) {
    return ParseError::unknown_type(std::string(word));
  }
  return DslType(dsl::Reference{std::string(rest.substr(0, dot)), std::string(rest.substr(dot + 1))});
}

}  // namespace

// Each pass trims and then either answers or drops one star, so the text shrinks every pass and
// the loop ends.
Result<DslType, ParseError> parse_type(std::string_view text) {
  std::string_view pass = text;
  while (true) {
    const std::string_view word = trim(pass);
    if (std::optional<DslType> type = plain_type(word)) return std::move(*type);
    // The error carries the untrimmed pass: for "*" the star is dropped first, so the text
    // reported is empty.
    if (word.empty()) return ParseError::unknown_type(std::string(pass));
    // A leading star is dropped before a trailing one, so "*int*" becomes "int*" and then "int".
    if (word.front() == '*') {
      pass = word.substr(1);
    } else if (word.back() == '*') {
      pass = word.substr(0, word.size() - 1);
    } else if (word.front() == '@') {
      return reference_type(word);
    } else {
      return ParseError::unknown_type(std::string(pass));
    }
  }
}

Result<std::vector<FunctionParam>, ParseError> parse_params(std::string_view line) {
  const std::string_view list =
      strip_trailing(strip_leading(strip_leading(line, "IN["), "OUT["), "]");
  std::vector<FunctionParam> params;
  // An empty list gives no parameters, where for_each_definition would report its single empty
  // piece as malformed.
  if (list.empty()) return params;
  std::optional<ParseError> error = for_each_definition(
      list, LineFault::InvalidParameterDefinition,
      [&](const Definition& d) -> std::optional<ParseError> {
        // The test is on the raw text: "*int" and "int* " are read as int but are not required.
        const bool required = d.type_text.ends_with('*');
        Result<DslType, ParseError> type = parse_type(strip_trailing(d.type_text, "*"));
        if (!type) return std::move(type).error();
        params.push_back(FunctionParam{std::string(d.name), std::move(type).value(), required});
        return std::nullopt;
      });
  if (error) return std::move(*error);
  return params;
}

}  // namespace tarvik
