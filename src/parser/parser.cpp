/*
 * Reads the notation block by block. read_messages walks the lines, skips blank ones and hands
 * each other trimmed line to read_block, which picks a reader by that header and lets it advance
 * the shared cursor through the block. Readers report through a MessageSink, so callers can take
 * blocks as they come; the vector-returning overload plugs in MessageCollector, which assembles
 * data and result blocks from their begin, record and end calls. current_schema_ is never reset by
 * a read, so a schema from one call still checks data blocks in the next.
 */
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
  // Anything else around a header makes it no header: "[DATA] x" matches nothing and is dropped as
  // text outside blocks.
  if (line.starts_with("[SCHEMA:")) return BlockKind::Schema;
  if (line == "[DATA]") return BlockKind::Data;
  if (line == "[CALL]") return BlockKind::Call;
  if (line == "[RESULT]") return BlockKind::Result;
  if (line == "[FUNCTIONS]") return BlockKind::Functions;
  return BlockKind::None;
}

// Hands a block reader's answer to the sink, or hands its error on.
template <class Block>
std::optional<ParseError> deliver(Result<Block, ParseError> block, MessageSink& sink) {
  // On an error the sink receives nothing from this block.
  if (!block) return std::move(block).error();
  sink.message(std::move(block).value());
  return std::nullopt;
}

// The sink of read_messages(text): builds every message of the model.
class MessageCollector final : public MessageSink {
 public:
  void message(AgentMessage message) override { messages_.push_back(std::move(message)); }

  void call(std::string_view function_name, std::span<const Argument> arguments) override {
    CallBlock call{std::string(function_name), {}};
    call.arguments.reserve(arguments.size());
    // Each key and value is copied into the call's own argument list, so the message does not
    // depend on the span it was given.
    for (const auto& [key, value] : arguments) call.arguments.emplace_back(key, value);
    messages_.emplace_back(std::move(call));
  }

  void begin_data(std::optional<std::string_view> schema_label) override {
    // Reset so that records from an earlier data block do not carry over; record() appends through
    // records_ until end_data.
    data_ = DataBlock{};
    if (schema_label) data_.schema_label.emplace(*schema_label);
    records_ = &data_.records;
  }

  // data_ is left moved-from; begin_data assigns it afresh before the next data block is filled.
  void end_data() override { messages_.emplace_back(std::move(data_)); }

  void begin_result(const std::vector<FunctionParam>& output_schema) override {
    result_ = ResultBlock{};
    result_.output_schema = output_schema;
    records_ = &result_.records;
  }

  void end_result(ResultStatus status, std::optional<std::string_view> error_message) override {
    result_.status = status;
    if (error_message) result_.error_message.emplace(*error_message);
    messages_.emplace_back(std::move(result_));
  }

  void record(std::span<const std::string_view> values) override {
    // records_ is set only by begin_data and begin_result, so a record must come after one of
    // them; each value is copied into the new record.
    records_->emplace_back(values.begin(), values.end());
  }

  std::vector<AgentMessage> take() { return std::move(messages_); }

 private:
  std::vector<AgentMessage> messages_;
  DataBlock data_;
  ResultBlock result_;
  std::vector<Record>* records_ = nullptr;  // of the open data or result block
};

}  // namespace

std::optional<ParseError> Parser::read_block(std::string_view header, LineCursor& lines,
                                             ReaderBuffers& buffers, MessageSink& sink) {
  switch (header_kind(header)) {
    case BlockKind::Schema: {
      Result<SchemaBlock, ParseError> schema = read_schema_block(header, lines);
      if (!schema) return std::move(schema).error();
      // Becomes current only once read whole, so a failed schema leaves the old one.
      current_schema_ = schema.value();
      // Copied into current_schema_ before the block itself is moved to the sink, so both hold it.
      sink.message(std::move(schema).value());
      return std::nullopt;
    }
    case BlockKind::Data:
      // A null pointer tells the data reader that no schema has been read yet.
      return read_data_block(lines, current_schema_ ? &*current_schema_ : nullptr, buffers,
                             sink);
    case BlockKind::Call:
      return read_call_block(lines, buffers, sink);
    case BlockKind::Result:
      return read_result_block(lines, buffers, sink);
    case BlockKind::Functions:
      return deliver(read_functions_block(lines), sink);
    case BlockKind::None:
      // Text outside blocks is never an error.
      lines.consume();
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<ParseError> Parser::read_messages(std::string_view text, MessageSink& sink) {
  LineCursor lines(text);
  ReaderBuffers buffers;
  // The loop ends only when the cursor runs dry; each block reader moves the cursor past what it
  // read.
  while (const std::optional<std::string_view> line = lines.peek()) {
    const std::string_view trimmed = trim(*line);
    if (trimmed.empty()) {
      lines.consume();
      continue;
    }
    // The first error ends the read; text after it is never looked at.
    if (std::optional<ParseError> error = read_block(trimmed, lines, buffers, sink)) return error;
  }
  return std::nullopt;
}

Result<std::vector<AgentMessage>, ParseError> Parser::read_messages(std::string_view text) {
  MessageCollector collector;
  // On an error the collector and everything it built are dropped, and the caller gets the error
  // alone.
  if (std::optional<ParseError> error = read_messages(text, collector)) return std::move(*error);
  return collector.take();
}

}  // namespace tarvik
