#include "lib/notation_to_py.h"

#include <optional>
#include <string>
#include <utility>

#include "lib/message_to_py.h"
#include "lib/py_objects.h"
#include "lib/str_cache.h"
#include "parser/parser.h"

namespace tarvik::py {
namespace {

// Builds the message list while the reader reads: records, calls and results go straight
// from the text into Python objects; schemas and function catalogues, small and rare, come
// whole and are converted as they come.
// The first Python failure (out of memory) is kept, and everything after it is ignored.
class PythonMessages final : public MessageSink {
 public:
  PythonMessages(const ModuleState& state, std::size_t input_size)
      : state_(state), strs_(input_size), messages_(PyRef::steal(PyList_New(0))) {}

  void message(AgentMessage message) override {
    if (messages_) append(message_to_py(state_, strs_, message));
  }

  void call(std::string_view function_name, std::span<const Argument> arguments) override {
    if (messages_) append(call_message_to_py(state_, strs_, function_name, arguments));
  }

  void begin_data(std::optional<std::string_view> schema_label) override {
    if (schema_label) {
      schema_label_.emplace(*schema_label);
    } else {
      schema_label_.reset();
    }
    open_records();
  }

  void end_data() override {
    if (messages_) append(data_message_to_py(state_, strs_, schema_label_, std::move(records_)));
  }

  void begin_result(const std::vector<FunctionParam>& output_schema) override {
    output_schema_ = output_schema;
    open_records();
  }

  void end_result(ResultStatus status, std::optional<std::string_view> error_message) override {
    if (!messages_) return;
    append(result_message_to_py(state_, strs_, output_schema_, std::move(records_), status,
                                error_message));
  }

  void record(std::span<const std::string_view> values) override {
    if (!messages_) return;
    PyRef record = record_to_py(strs_, values);
    if (!record || PyList_Append(records_.get(), record.get()) != 0) messages_ = PyRef();
  }

  // The list, or null when Python failed on the way (its error is set).
  PyRef take() { return std::move(messages_); }

 private:
  void open_records() {
    if (!messages_) return;
    records_ = PyRef::steal(PyList_New(0));
    if (!records_) messages_ = PyRef();
  }

  void append(PyRef message) {
    if (!message || PyList_Append(messages_.get(), message.get()) != 0) messages_ = PyRef();
  }

  const ModuleState& state_;
  StrCache strs_;
  PyRef messages_;  // null once Python failed
  std::optional<std::string> schema_label_;  // of the open data block
  std::vector<FunctionParam> output_schema_;  // of the open result block
  PyRef records_;                             // of the open data or result block
};

}  // namespace

PyRef notation_to_py(const ModuleState& state, std::string_view text) {
  PythonMessages messages(state, text.size());
  if (std::optional<ParseError> error = Parser{}.read_messages(text, messages)) {
    PyRef built = messages.take();
    // A Python failure came first: its error stands. Else the reader's error is raised.
    if (built) raise_value_error(error->message());
    return PyRef();
  }
  return messages.take();
}

}  // namespace tarvik::py
