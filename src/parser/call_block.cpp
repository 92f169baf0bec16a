// Call block: "[CALL]", "[function name]" and argument lines "key:value" up to a blank line,
// a line beginning with "[" or the end of the input.
#include <string_view>
#include <utility>
#include <vector>

#include "parser/blocks.h"
#include "parser/trim.h"

namespace tarvik {
namespace {

Result<std::string_view, ParseError> read_function_name(LineCursor& lines) {
  const std::optional<std::string_view> line = lines.next_line();
  if (!line) return ParseError::unexpected_end();
  const std::string_view text = trim(*line);
  if (text.empty() || !text.starts_with('[') || !text.ends_with(']')) {
    return ParseError::malformed(LineFault::ExpectedFunctionName, text);
  }
  return strip_brackets(text);
}

}  // namespace

std::optional<ParseError> read_call_block(LineCursor& lines, ReaderBuffers& buffers,
                                          MessageSink& sink) {
  lines.consume();
  Result<std::string_view, ParseError> name = read_function_name(lines);
  if (!name) return std::move(name).error();

  std::vector<MessageSink::Argument>& arguments = buffers.arguments;
  arguments.clear();
  while (const std::optional<std::string_view> line = lines.peek()) {
    const std::string_view text = trim(*line);
    if (text.empty() || text.front() == '[') break;
    // The first colon divides; key and value are kept as they stand, further colons included.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
      return ParseError::malformed(LineFault::ExpectedKeyValue, text);
    }
    arguments.emplace_back(text.substr(0, colon), text.substr(colon + 1));
    lines.consume();
  }
  sink.call(name.value(), arguments);
  return std::nullopt;
}

}  // namespace tarvik
