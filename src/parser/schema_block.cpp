// Schema block: "[SCHEMA:" label "]" and one definition line "name:type|name:type|...".
#include <string>
#include <utility>

#include "parser/blocks.h"
#include "parser/trim.h"
#include "parser/type_words.h"

namespace tarvik {
namespace {

// Fields keep the order of the list, and a repeated name is kept as it comes; the first bad piece
// or type ends the read, and its error takes the place of the partial list.
Result<std::vector<SchemaField>, ParseError> read_fields(std::string_view definition) {
  std::vector<SchemaField> fields;
  std::optional<ParseError> error = for_each_definition(
      definition, LineFault::InvalidFieldDefinition,
      [&](const Definition& d) -> std::optional<ParseError> {
        Result<DslType, ParseError> type = parse_type(d.type_text);
        if (!type) return std::move(type).error();
        fields.push_back(SchemaField{std::string(d.name), std::move(type).value()});
        return std::nullopt;
      });
  if (error) return std::move(*error);
  return fields;
}

}  // namespace

Result<SchemaBlock, ParseError> read_schema_block(std::string_view header, LineCursor& lines) {
  lines.consume();
  // Only the markers go: spaces inside the brackets belong to the label.
  const std::string_view label = strip_trailing(strip_leading(header, "[SCHEMA:"), "]");

  const std::optional<std::string_view> line = lines.next_line();
  if (!line) return ParseError::unexpected_end();
  const std::string_view definition = trim(*line);
  // The definition must be the very next line: a blank line there fails here rather than being
  // skipped.
  if (definition.empty()) return ParseError::malformed(LineFault::EmptySchemaDefinition);

  Result<std::vector<SchemaField>, ParseError> fields = read_fields(definition);
  if (!fields) return std::move(fields).error();
  return SchemaBlock{0, std::string(label), std::move(fields).value()};
}

}  // namespace tarvik
