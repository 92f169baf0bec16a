#pragma once
// Where the reader puts what it reads. Parser::read_messages(text) collects the messages of
// the model; a front end that only turns them into something else (JSON text, Python
// objects) takes them piece by piece instead, straight from the text, and never builds the
// records, arguments and result rows that make up most of a text.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "model/message.h"

namespace tarvik {

class MessageSink {
 public:
  using Argument = std::pair<std::string_view, std::string_view>;

  virtual ~MessageSink() = default;

  // Blocks arrive in input order. Every view lasts only for the call that passes it.

  // A schema or functions block, whole.
  virtual void message(AgentMessage message) = 0;

  // A call block: the function name and its (key, value) pairs in order.
  virtual void call(std::string_view function_name, std::span<const Argument> arguments) = 0;

  // A data block: begin_data with the label of the schema it was checked against (none when
  // no schema applied), then `record` for each record, then end_data.
  virtual void begin_data(std::optional<std::string_view> schema_label) = 0;
  virtual void end_data() = 0;

  // A result block: begin_result with its output columns, then `record` for each record,
  // then end_result with its status and error message.
  virtual void begin_result(const std::vector<FunctionParam>& output_schema) = 0;
  virtual void end_result(ResultStatus status, std::optional<std::string_view> error_message) = 0;

  // One record of the open data or result block: its values, "_" already turned into the
  // empty value.
  virtual void record(std::span<const std::string_view> values) = 0;
};

// Buffers the block readers reuse from block to block, so that reading allocates only for
// what a sink keeps.
struct ReaderBuffers {
  std::vector<std::string_view> values;
  std::vector<MessageSink::Argument> arguments;
  std::vector<FunctionParam> columns;
};

}  // namespace tarvik
