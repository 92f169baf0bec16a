#pragma once
// The structured form: each message as JSON that mirrors the model field by field.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"
#include "json/writer.h"
#include "model/message.h"
#include "model/result.h"

namespace tarvik {

// `[` + each message's object, separated by `,` + `]`. Never fails.
std::string write_structured(const std::vector<AgentMessage>& messages);
void write_structured(TextBuffer& out, const std::vector<AgentMessage>& messages);
void append_structured(std::string& out, const AgentMessage& message);
void append_structured(TextBuffer& out, const AgentMessage& message);

// The structured form piece by piece, for a writer that does not hold whole messages (the C
// library writes it straight from the reader, see MessageSink). append_structured writes
// whole messages with the same pieces.
//   Data:   begin_data_structured, the records array, "}}"
//   Result: begin_result_structured, the records array, end_result_structured
//   Call:   append_call_structured
void begin_data_structured(TextBuffer& out, std::optional<std::string_view> schema_label);
void begin_result_structured(TextBuffer& out, const std::vector<FunctionParam>& output_schema);
void end_result_structured(TextBuffer& out, ResultStatus status,
                           std::optional<std::string_view> error_message);

// {"Call":{"function_name":...,"arguments":[[key,value],...]}}
template <class Arguments>
void append_call_structured(TextBuffer& out, std::string_view function_name,
                            const Arguments& arguments) {
  out.put("{\"Call\":{\"function_name\":");
  json::append_string(out, function_name);
  out.put(",\"arguments\":[");
  bool first = true;
  for (const auto& [key, value] : arguments) {
    out.put(first ? "[" : ",[");
    first = false;
    json::append_string(out, key);
    out.put(',');
    json::append_string(out, value);
    out.put(']');
  }
  out.put("]}}");
}

// Strict reader of exactly one message object (either shape of each block), JSON
// whitespace around it, at most 127 open arrays and objects, skipped values included.
// Unknown keys are skipped with their values (which must be well-formed JSON); any key given
// twice in one object, known or not, is refused. Text that is not valid UTF-8 is refused.
Result<AgentMessage, json::JsonError> read_structured(std::string_view text);

}  // namespace tarvik
