#include "parser/parser.h"

#include <utility>

#include "parser/blocks.h"
#include "parser/line_cursor.h"
#include "parser/trim.h"

namespace tarvik {
namespace {

enum class BlockKind { None, Schema, Data, Call, Result, Functions };

// Headers are compared after trimming, byte for byte. "[SCHEMA:" is a prefix; the others
// must be the whole line.
BlockKind header_kind(std::string_view line) noexcept {
  if (line.starts_with("[SCHEMA:")) return BlockKind::Schema;
  if (line == "[DATA]") return BlockKind::Data;
  if (line == "[CALL]") return BlockKind::Call;
  if (line == "[RESULT]") return BlockKind::Result;
  if (line == "[FUNCTIONS]") return BlockKind::Functions;
  return BlockKind::None;
}

// Moves a block reader's answer into the message list, or hands its error on.
template <class Block>
std::optional<ParseError> append(Result<Block, ParseError> block,
                                 std::vector<AgentMessage>& messages) {
  if (!block) return std::move(block).error();
  messages.emplace_back(std::move(block).value());
  return std::nullopt;
}

}  // namespace

std::optional<ParseError> Parser::read_block(std::string_view header, LineCursor& lines,
                                             std::vector<AgentMessage>& messages) {
  switch (header_kind(header)) {
    case BlockKind::Schema: {
      Result<SchemaBlock, ParseError> schema = read_schema_block(header, lines);
      if (!schema) return std::move(schema).error();
      // Becomes current only once read whole, so a failed schema leaves the old one.
      current_schema_ = schema.value();
      messages.emplace_back(std::move(schema).value());
      return std::nullopt;
    }
    case BlockKind::Data:
      return append(read_data_block(lines, current_schema_ ? &*current_schema_ : nullptr),
                    messages);
    case BlockKind::Call:
      return append(read_call_block(lines), messages);
    case BlockKind::Result:
      return append(read_result_block(lines), messages);
    case BlockKind::Functions:
      return append(read_functions_block(lines), messages);
    case BlockKind::None:
      // Text outside blocks is never an error.
      lines.consume();
      return std::nullopt;
  }
  return std::nullopt;
}

Result<std::vector<AgentMessage>, ParseError> Parser::read_messages(std::string_view text) {
  LineCursor lines(text);
  std::vector<AgentMessage> messages;
  while (const std::optional<std::string_view> line = lines.peek()) {
    const std::string_view trimmed = trim(*line);
    if (trimmed.empty()) {
      lines.consume();
      continue;
    }
    if (std::optional<ParseError> error = read_block(trimmed, lines, messages)) {
      return std::move(*error);
    }
  }
  return messages;
}

}  // namespace tarvik
