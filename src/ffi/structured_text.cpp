/*
 * Turns notation text into the JSON array of its messages while the parser reads it, so no records
 * of the model are built. notation_to_structured makes a StructuredText sink, which writes the
 * opening bracket, and passes it to Parser::read_messages. It writes the closing bracket only when
 * the read succeeds. The sink puts a comma before every message after the first, and each data or
 * result block opens a records array that end_data or end_result closes.
 */
#include "ffi/structured_text.h"

#include <utility>

#include "model/structured.h"
#include "parser/parser.h"

namespace tarvik {
namespace {

// Writes the JSON array of messages as the reader hands them over.
class StructuredText final : public MessageSink {
 public:
  // input_end_ is the end of `input`, which append_value measures against, so the values given to
  // record must be views into this same input.
  StructuredText(std::string_view input, TextBuffer& out)
      : out_(out), input_end_(input.data() + input.size()) {
    out_.put('[');
  }

  void message(AgentMessage message) override {
    next_message();
    append_structured(out_, message);
  }

  void call(std::string_view function_name, std::span<const Argument> arguments) override {
    next_message();
    append_call_structured(out_, function_name, arguments);
  }

  void begin_data(std::optional<std::string_view> schema_label) override {
    next_message();
    begin_data_structured(out_, schema_label);
    begin_records();
  }

  void end_data() override { out_.put("]}}"); }

  void begin_result(const std::vector<FunctionParam>& output_schema) override {
    next_message();
    begin_result_structured(out_, output_schema);
    begin_records();
  }

  void end_result(ResultStatus status, std::optional<std::string_view> error_message) override {
    out_.put(']');
    end_result_structured(out_, status, error_message);
  }

  void record(std::span<const std::string_view> values) override {
    out_.put(first_record_ ? "[" : ",[");
    first_record_ = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out_.put(',');
      append_value(values[i]);
    }
    out_.put(']');
  }

  void finish() { out_.put(']'); }

 private:
  void next_message() {
    if (!first_message_) out_.put(',');
    first_message_ = false;
  }

  // Resets first_record_ so that the first record of each block gets no leading comma.
  void begin_records() {
    out_.put('[');
    first_record_ = true;
  }

  // Each value is a view into the input, which mostly goes on for 16 bytes after it.
  void append_value(std::string_view value) {
    // The slack writer is used only when at least 16 input bytes remain from the value's start.
    // For example, a 2-byte value starting 10 bytes before the end goes to append_string, and so
    // does any empty value.
    if (!value.empty() && input_end_ - value.data() >= 16) {
      json::append_string_with_slack(out_, value);
    } else {
      json::append_string(out_, value);
    }
  }

  TextBuffer& out_;
  const char* input_end_;
  bool first_message_ = true;
  bool first_record_ = true;
};

}  // namespace

std::optional<ParseError> notation_to_structured(std::string_view notation, TextBuffer& out) {
  StructuredText sink(notation, out);
  if (std::optional<ParseError> error = Parser{}.read_messages(notation, sink)) return error;
  // After a reader error this is skipped, so the array in `out` stays unclosed.
  sink.finish();
  return std::nullopt;
}

}  // namespace tarvik
