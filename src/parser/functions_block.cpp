// Functions block: "[FUNCTIONS]" and, per function, four lines: "[name]", "DESC[...]",
// "IN[...]", "OUT[...]". Blank lines may stand between functions, not inside one.
#include <array>
#include <string>
#include <utility>

#include "parser/blocks.h"
#include "parser/trim.h"
#include "parser/type_words.h"

namespace tarvik {
namespace {

// Another block's header ends the catalogue. "[SCHEMA" has no colon on purpose: any line
// beginning with it ends the catalogue, even one the main loop will not take as a header.
bool starts_other_block(std::string_view line) noexcept {
  constexpr std::array<std::string_view, 5> kHeaders = {"[FUNCTIONS]", "[DATA]", "[SCHEMA",
                                                        "[CALL]", "[RESULT]"};
  for (std::string_view header : kHeaders) {
    if (line.starts_with(header)) return true;
  }
  return false;
}

bool is_name_line(std::string_view line) noexcept {
  return line.starts_with('[') && line.ends_with(']') && !starts_other_block(line);
}

// The line in a fixed position after the name: trimmed, or the end-of-input error.
Result<std::string_view, ParseError> fixed_line(LineCursor& lines) {
  const std::optional<std::string_view> line = lines.next_line();
  if (!line) return ParseError::unexpected_end();
  return trim(*line);
}

Result<std::string, ParseError> read_description(LineCursor& lines) {
  Result<std::string_view, ParseError> line = fixed_line(lines);
  if (!line) return std::move(line).error();
  const std::string_view text = line.value();
  if (!text.starts_with("DESC[") || !text.ends_with(']')) {
    return ParseError::malformed(LineFault::ExpectedDesc, text);
  }
  // Between "DESC[" and the final "]" (so the line has at least six bytes); inner brackets stay.
  return std::string(text.substr(5, text.size() - 6));
}

Result<std::vector<FunctionParam>, ParseError> read_param_line(LineCursor& lines,
                                                               std::string_view marker,
                                                               LineFault fault) {
  Result<std::string_view, ParseError> line = fixed_line(lines);
  if (!line) return std::move(line).error();
  if (!line.value().starts_with(marker)) return ParseError::malformed(fault, line.value());
  return parse_params(line.value());
}

// The four lines of one function; the cursor holds its name line.
Result<FunctionDef, ParseError> read_function(std::string_view name_line, LineCursor& lines) {
  lines.consume();
  FunctionDef function;
  function.name = std::string(strip_brackets(name_line));

  Result<std::string, ParseError> description = read_description(lines);
  if (!description) return std::move(description).error();
  function.description = std::move(description).value();

  Result<std::vector<FunctionParam>, ParseError> inputs =
      read_param_line(lines, "IN[", LineFault::ExpectedIn);
  if (!inputs) return std::move(inputs).error();
  function.inputs = std::move(inputs).value();

  Result<std::vector<FunctionParam>, ParseError> outputs =
      read_param_line(lines, "OUT[", LineFault::ExpectedOut);
  if (!outputs) return std::move(outputs).error();
  function.outputs = std::move(outputs).value();
  return function;
}

}  // namespace

Result<FunctionsBlock, ParseError> read_functions_block(LineCursor& lines) {
  lines.consume();
  FunctionsBlock block;
  while (const std::optional<std::string_view> line = lines.peek()) {
    const std::string_view text = trim(*line);
    if (text.empty()) {
      lines.consume();
      continue;
    }
    if (!is_name_line(text)) break;
    Result<FunctionDef, ParseError> function = read_function(text, lines);
    if (!function) return std::move(function).error();
    block.functions.push_back(std::move(function).value());
  }
  return block;
}

}  // namespace tarvik
