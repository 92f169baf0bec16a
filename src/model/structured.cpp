// Writing the structured form: each message as compact JSON, keys in the order of the
// model's fields, every key written (absent optional strings as null).
#include "model/structured.h"

#include <charconv>

#include "json/writer.h"
#include "model/overloaded.h"

namespace tarvik {
namespace {

using json::append_string;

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
  out.put('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.put(',');
    first = false;
    append_item(out, item);
  }
  out.put(']');
}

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

void append_records(TextBuffer& out, const std::vector<Record>& records) {
  append_array(out, records, [](TextBuffer& o, const Record& record) {
    append_record_json(o, record);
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
  begin_data_structured(out, data.schema_label);
  append_records(out, data.records);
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
  begin_result_structured(out, result.output_schema);
  append_records(out, result.records);
  end_result_structured(out, result.status, result.error_message);
}

// A close upper guess of the written size, so that one allocation usually suffices: the
// text of every string plus a fixed allowance for quotes, keys and punctuation. Escapes can
// make the text longer; the string then simply grows.
constexpr std::size_t kPerString = 4;
constexpr std::size_t kPerObject = 48;

std::size_t text_size(const std::string& text) { return text.size() + kPerString; }

std::size_t optional_size(const std::optional<std::string>& text) {
  return text ? text_size(*text) : kPerString;
}

std::size_t type_size(const DslType& type) {
  const auto* reference = std::get_if<dsl::Reference>(&type);
  return reference == nullptr ? 8 : 24 + text_size(reference->label) + text_size(reference->field);
}

std::size_t params_size(const std::vector<FunctionParam>& params) {
  std::size_t size = 2;
  for (const FunctionParam& param : params)
    size += kPerObject + text_size(param.name) + type_size(param.param_type);
  return size;
}

std::size_t records_size(const std::vector<Record>& records) {
  std::size_t size = 2;
  for (const Record& record : records) {
    size += 3;
    for (const std::string& value : record) size += text_size(value);
  }
  return size;
}

std::size_t estimated_size(const AgentMessage& message) {
  return kPerObject +
         std::visit(Overloaded{
                        [](const SchemaBlock& schema) {
                          std::size_t size = 16 + text_size(schema.label);
                          for (const SchemaField& field : schema.fields) {
                            size +=
                                kPerObject + text_size(field.name) + type_size(field.field_type);
                          }
                          return size;
                        },
                        [](const DataBlock& data) {
                          return optional_size(data.schema_label) + records_size(data.records);
                        },
                        [](const FunctionsBlock& functions) {
                          std::size_t size = 2;
                          for (const FunctionDef& function : functions.functions) {
                            size += kPerObject + text_size(function.name) +
                                    text_size(function.description) + params_size(function.inputs) +
                                    params_size(function.outputs);
                          }
                          return size;
                        },
                        [](const CallBlock& call) {
                          std::size_t size = 2 + text_size(call.function_name);
                          for (const auto& [key, value] : call.arguments) {
                            size += 3 + text_size(key) + text_size(value);
                          }
                          return size;
                        },
                        [](const ResultBlock& result) {
                          return params_size(result.output_schema) + records_size(result.records) +
                                 optional_size(result.error_message);
                        },
                    },
                    message);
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
  out.put(status == ResultStatus::Success ? ",\"status\":\"Success\"" : ",\"status\":\"Error\"");
  out.put(",\"error_message\":");
  append_optional(out, error_message);
  out.put("}}");
}

void append_structured(TextBuffer& out, const AgentMessage& message) {
  std::visit([&out](const auto& block) { append_block(out, block); }, message);
}

void append_structured(std::string& out, const AgentMessage& message) {
  TextAppender text(out);
  append_structured(text, message);
}

std::string write_structured(const std::vector<AgentMessage>& messages) {
  std::size_t size = 2;
  for (const AgentMessage& message : messages) size += estimated_size(message);
  TextBuffer text;
  text.expect(size);
  append_array(text, messages, [](TextBuffer& o, const AgentMessage& message) {
    append_structured(o, message);
  });
  return std::string(text.view());
}

}  // namespace tarvik
