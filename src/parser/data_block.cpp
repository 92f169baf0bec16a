// Data block: "[DATA]" and record lines up to a blank line, a line beginning with "[" or the
// end of the input.
#include <string_view>
#include <vector>

#include "parser/blocks.h"
#include "parser/record.h"
#include "parser/trim.h"

namespace tarvik {

std::optional<ParseError> read_data_block(LineCursor& lines, const SchemaBlock* schema,
                                          ReaderBuffers& buffers, MessageSink& sink) {
  lines.consume();
  sink.begin_data(schema != nullptr ? std::optional<std::string_view>(schema->label)
                                    : std::nullopt);
  std::vector<std::string_view>& values = buffers.values;
  while (const std::optional<std::string_view> line = lines.peek()) {
    const std::string_view text = trim(*line);
    if (text.empty() || text.front() == '[') break;
    split_values(text, values, lines.text_end());
    if (schema != nullptr && values.size() != schema->fields.size()) {
      return ParseError::schema_mismatch(schema->fields.size(), values.size());
    }
    sink.record(values);
    lines.consume();
  }
  sink.end_data();
  return std::nullopt;
}

}  // namespace tarvik
