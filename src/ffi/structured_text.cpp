#include "ffi/structured_text.h"

#include <utility>

#include "model/structured.h"
#include "parser/parser.h"

namespace tarvik {
namespace {

// Writes the JSON array of messages as the reader hands them over.
class StructuredText final : public MessageSink {
 public:
  explicit StructuredText(TextBuffer& out) : out_(out) { out_.put('['); }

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

  void begin_result(std::vector<FunctionParam> output_schema) override {
    next_message();
    begin_result_structured(out_, output_schema);
    begin_records();
  }

  void end_result(ResultStatus status, std::optional<std::string_view> error_message) override {
    out_.put(']');
    end_result_structured(out_, status, error_message);
  }

  void record(std::span<const std::string_view> values) override {
    if (!first_record_) out_.put(',');
    first_record_ = false;
    append_record_json(out_, values);
  }

  void finish() { out_.put(']'); }

 private:
  void next_message() {
    if (!first_message_) out_.put(',');
    first_message_ = false;
  }

  void begin_records() {
    out_.put('[');
    first_record_ = true;
  }

  TextBuffer& out_;
  bool first_message_ = true;
  bool first_record_ = true;
};

}  // namespace

std::optional<ParseError> notation_to_structured(std::string_view notation, TextBuffer& out) {
  StructuredText sink(out);
  if (std::optional<ParseError> error = Parser{}.read_messages(notation, sink)) return error;
  sink.finish();
  return std::nullopt;
}

}  // namespace tarvik
