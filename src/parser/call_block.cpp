// Call block: "[CALL]", "[function name]" and argument lines "key:value" up to a blank line,
// a line beginning with "[" or the end of the input.
#include <string>
#include <utility>

#include "parser/blocks.h"
#include "parser/trim.h"

namespace tarvik {
namespace {

Result<std::string, ParseError> read_function_name(LineCursor& lines) {
  const std::optional<std::string_view> line = lines.next_line();
  if (!line) return ParseError::unexpected_end();
  const std::string_view text = trim(*line);
  if (text.empty() || !text.starts_with('[') || !text.ends_with(']')) {
    return ParseError::malformed(LineFault::ExpectedFunctionName, text);
  }
  return std::string(strip_brackets(text));
}

}  // namespace

Result<CallBlock, ParseError> read_call_block(LineCursor& lines) {
  lines.consume();
  CallBlock call;
  Result<std::string, ParseError> name = read_function_name(lines);
  if (!name) return std::move(name).error();
  call.function_name = std::move(name).value();

  while (const std::optional<std::string_view> line = lines.peek()) {
    const std::string_view text = trim(*line);
    if (text.empty() || text.front() == '[') break;
    // The first colon divides; key and value are kept as they stand, further colons included.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
      return ParseError::malformed(LineFault::ExpectedKeyValue, text);
    }
    call.arguments.emplace_back(text.substr(0, colon), text.substr(colon + 1));
    lines.consume();
  }
  return call;
}

}  // namespace tarvik
