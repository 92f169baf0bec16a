// Data block: "[DATA]" and record lines up to a blank line, a line beginning with "[" or the
// end of the input.
#include <utility>

#include "parser/blocks.h"
#include "parser/record.h"
#include "parser/trim.h"

namespace tarvik {

Result<DataBlock, ParseError> read_data_block(LineCursor& lines, const SchemaBlock* schema) {
  lines.consume();
  DataBlock block;
  if (schema != nullptr) block.schema_label = schema->label;
  // Without a schema, the record before is the best guess at the width of the next one.
  std::size_t width = schema != nullptr ? schema->fields.size() : 1;
  while (const std::optional<std::string_view> line = lines.peek()) {
    const std::string_view text = trim(*line);
    if (text.empty() || text.front() == '[') break;
    Record record = split_record(text, width);
    if (schema != nullptr && record.size() != schema->fields.size()) {
      return ParseError::schema_mismatch(schema->fields.size(), record.size());
    }
    width = record.size();
    block.records.push_back(std::move(record));
    lines.consume();
  }
  return block;
}

}  // namespace tarvik
