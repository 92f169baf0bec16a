// Writing the structured form: each message as compact JSON, keys in the order of the
// model's fields, every key written (absent optional strings as null).
#include "model/structured.h"

#include <charconv>

#include "json/writer.h"
#include "model/overloaded.h"

namespace tarvik {
namespace {

using json::append_string;

// An absent value is written as null, so the key is always present.
void append_optional(TextBuffer& out, std::optional<std::string_view> text) {
  if (text) {
    append_string(out, *text);
  } else {
    out.put("null");
  }
}

// `[` + each item written by `append_item`, separated by `,` + `]`.
template <class Items, class AppendItem>
void append_array(TextBuffer& out, const Items& items, AppendItem append_item) {
  // An empty range gives "[]"; the `first` flag puts commas only between items.
  out.put('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.put(',');
    first = false;
    append_item(out, item);
  }
  out.put(']');
}

// Scalars are written as bare strings, for example "Int", and a reference as a one-key object such
// as {"Reference":["User","ID"]}.
void append_type(TextBuffer& out, const DslType& type) {
  std::visit(Overloaded{
                 [&](const dsl::Int&) { out.put("\"Int\""); },
                 [&](const dsl::Str&) { out.put("\"Str\""); },
                 [&](const dsl::Float&) { out.put("\"Float\""); },
                 [&](const dsl::Any&) { out.put("\"Any\""); },
                 [&](const dsl::Reference& reference) {
                   out.put("{\"Reference\":[");
                   append_string(out, reference.label);
                   out.put(',');
                   append_string(out, reference.field);
                   out.put("]}");
                 },
             },
             type);
}

// Records are written as arrays of string arrays, for example [["1","Ann"],["2","Bo"]]; every
// value stays a string.
void append_records(TextBuffer& out, const std::vector<Record>& records) {
  append_array(out, records, [](TextBuffer& o, const Record& record) {
    append_array(o, record, [](TextBuffer& to, const std::string& value) {
      append_string(to, value);
    });
  });
}

void append_field(TextBuffer& out, const SchemaField& field) {
  out.put("{\"name\":");
  append_string(out, field.name);
  out.put(",\"field_type\":");
  append_type(out, field.field_type);
  out.put('}');
}

void append_param(TextBuffer& out, const FunctionParam& param) {
  out.put("{\"name\":");
  append_string(out, param.name);
  out.put(",\"param_type\":");
  append_type(out, param.param_type);
  // `required` is written even when false, so every parameter object has all three keys.
  out.put(param.required ? ",\"required\":true}" : ",\"required\":false}");
}

void append_function(TextBuffer& out, const FunctionDef& function) {
  out.put("{\"name\":");
  append_string(out, function.name);
  out.put(",\"description\":");
  append_string(out, function.description);
  out.put(",\"inputs\":");
  append_array(out, function.inputs, append_param);
  out.put(",\"outputs\":");
  append_array(out, function.outputs, append_param);
  out.put('}');
}

void append_block(TextBuffer& out, const SchemaBlock& schema) {
  out.put("{\"Schema\":{\"id\":");
  // The longest int32, "-2147483648", is 11 characters, so 12 bytes always fit; `commit` keeps
  // only the characters `to_chars` wrote.
  constexpr std::size_t kDigits = 12;  // a signed 32-bit number, its sign included
  char* digits = out.room(kDigits);
  out.commit(std::to_chars(digits, digits + kDigits, schema.id).ptr);
  out.put(",\"label\":");
  append_string(out, schema.label);
  out.put(",\"fields\":");
  append_array(out, schema.fields, append_field);
  out.put("}}");
}

void append_block(TextBuffer& out, const DataBlock& data) {
  // Data and Result are written through the same begin and end helpers that are exposed below, so
  // output built by the exposed pieces matches output built from whole blocks.
  begin_data_structured(out, data.schema_label);
  append_records(out, data.records);
  // This closes the inner block object and then the outer object that holds the kind key.
  out.put("}}");
}

void append_block(TextBuffer& out, const FunctionsBlock& functions) {
  out.put("{\"Functions\":{\"functions\":");
  append_array(out, functions.functions, append_function);
  out.put("}}");
}

void append_block(TextBuffer& out, const CallBlock& call) {
  append_call_structured(out, call.function_name, call.arguments);
}

void append_block(TextBuffer& out, const ResultBlock& result) {
  // The Result layout is output_schema, then records, then status and error_message, which is the
  // field order of `ResultBlock`.
  begin_result_structured(out, result.output_schema);
  append_records(out, result.records);
  end_result_structured(out, result.status, result.error_message);
}

}  // namespace

void begin_data_structured(TextBuffer& out, std::optional<std::string_view> schema_label) {
  out.put("{\"Data\":{\"schema_label\":");
  append_optional(out, schema_label);
  out.put(",\"records\":");
}

void begin_result_structured(TextBuffer& out, const std::vector<FunctionParam>& output_schema) {
  out.put("{\"Result\":{\"output_schema\":");
  append_array(out, output_schema, append_param);
  out.put(",\"records\":");
}

void end_result_structured(TextBuffer& out, ResultStatus status,
                           std::optional<std::string_view> error_message) {
  // The status is written as the string "Success" or "Error".
  out.put(status == ResultStatus::Success ? ",\"status\":\"Success\"" : ",\"status\":\"Error\"");
  out.put(",\"error_message\":");
  append_optional(out, error_message);
  out.put("}}");
}

void append_structured(TextBuffer& out, const AgentMessage& message) {
  // `std::visit` picks the `append_block` overload for whichever alternative the message holds.
  std::visit([&out](const auto& block) { append_block(out, block); }, message);
}

void append_structured(std::string& out, const AgentMessage& message) {
  // The message is appended to the end of `out`, after any text already there.
  TextAppender text(out);
  append_structured(text, message);
}

void write_structured(TextBuffer& out, const std::vector<AgentMessage>& messages) {
  // A list of messages is one JSON array, with each message being its own single-key object.
  append_array(out, messages, [](TextBuffer& o, const AgentMessage& message) {
    append_structured(o, message);
  });
}

std::string write_structured(const std::vector<AgentMessage>& messages) {
  TextBuffer text;
  write_structured(text, messages);
  // The text is copied out of the buffer, which is freed on return.
  return std::string(text.view());
}

}  // namespace tarvik
