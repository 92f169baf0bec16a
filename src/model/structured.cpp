// Writing the structured form: each message as compact JSON, keys in the order of the
// model's fields, every key written (absent optional strings as null).
#include "model/structured.h"

#include "json/writer.h"
#include "model/overloaded.h"

namespace tarvik {
namespace {

using json::append_string;

void append_optional(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    append_string(out, *text);
  } else {
    out += "null";
  }
}

// `[` + each item written by `append_item`, separated by `,` + `]`.
template <class T, class AppendItem>
void append_array(std::string& out, const std::vector<T>& items, AppendItem append_item) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    append_item(out, items[i]);
  }
  out += ']';
}

void append_type(std::string& out, const DslType& type) {
  std::visit(Overloaded{
                 [&](const dsl::Int&) { out += "\"Int\""; },
                 [&](const dsl::Str&) { out += "\"Str\""; },
                 [&](const dsl::Float&) { out += "\"Float\""; },
                 [&](const dsl::Any&) { out += "\"Any\""; },
                 [&](const dsl::Reference& reference) {
                   out += "{\"Reference\":[";
                   append_string(out, reference.label);
                   out += ',';
                   append_string(out, reference.field);
                   out += "]}";
                 },
             },
             type);
}

void append_record(std::string& out, const Record& record) {
  append_array(out, record,
               [](std::string& o, const std::string& value) { append_string(o, value); });
}

void append_records(std::string& out, const std::vector<Record>& records) {
  append_array(out, records, append_record);
}

void append_field(std::string& out, const SchemaField& field) {
  out += "{\"name\":";
  append_string(out, field.name);
  out += ",\"field_type\":";
  append_type(out, field.field_type);
  out += '}';
}

void append_param(std::string& out, const FunctionParam& param) {
  out += "{\"name\":";
  append_string(out, param.name);
  out += ",\"param_type\":";
  append_type(out, param.param_type);
  out += param.required ? ",\"required\":true}" : ",\"required\":false}";
}

void append_function(std::string& out, const FunctionDef& function) {
  out += "{\"name\":";
  append_string(out, function.name);
  out += ",\"description\":";
  append_string(out, function.description);
  out += ",\"inputs\":";
  append_array(out, function.inputs, append_param);
  out += ",\"outputs\":";
  append_array(out, function.outputs, append_param);
  out += '}';
}

void append_argument(std::string& out, const std::pair<std::string, std::string>& argument) {
  out += '[';
  append_string(out, argument.first);
  out += ',';
  append_string(out, argument.second);
  out += ']';
}

void append_block(std::string& out, const SchemaBlock& schema) {
  out += "{\"Schema\":{\"id\":";
  json::append_int(out, schema.id);
  out += ",\"label\":";
  append_string(out, schema.label);
  out += ",\"fields\":";
  append_array(out, schema.fields, append_field);
  out += "}}";
}

void append_block(std::string& out, const DataBlock& data) {
  out += "{\"Data\":{\"schema_label\":";
  append_optional(out, data.schema_label);
  out += ",\"records\":";
  append_records(out, data.records);
  out += "}}";
}

void append_block(std::string& out, const FunctionsBlock& functions) {
  out += "{\"Functions\":{\"functions\":";
  append_array(out, functions.functions, append_function);
  out += "}}";
}

void append_block(std::string& out, const CallBlock& call) {
  out += "{\"Call\":{\"function_name\":";
  append_string(out, call.function_name);
  out += ",\"arguments\":";
  append_array(out, call.arguments, append_argument);
  out += "}}";
}

void append_block(std::string& out, const ResultBlock& result) {
  out += "{\"Result\":{\"output_schema\":";
  append_array(out, result.output_schema, append_param);
  out += ",\"records\":";
  append_records(out, result.records);
  out +=
      result.status == ResultStatus::Success ? ",\"status\":\"Success\"" : ",\"status\":\"Error\"";
  out += ",\"error_message\":";
  append_optional(out, result.error_message);
  out += "}}";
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

void append_structured(std::string& out, const AgentMessage& message) {
  std::visit([&out](const auto& block) { append_block(out, block); }, message);
}

std::string write_structured(const std::vector<AgentMessage>& messages) {
  std::size_t size = 2;
  for (const AgentMessage& message : messages) size += estimated_size(message);
  std::string out;
  out.reserve(size);
  append_array(out, messages, append_structured);
  return out;
}

}  // namespace tarvik
