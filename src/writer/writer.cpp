#include "writer/writer.h"

#include "model/overloaded.h"

namespace tarvik {
namespace {

void line(std::string& out, std::string_view text) {
  out += text;
  out += '\n';
}

// An empty value is written as "_" so that the record keeps its width.
void append_record(std::string& out, const Record& record) {
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i > 0) out += '|';
    if (record[i].empty()) {
      out += '_';
    } else {
      out += record[i];
    }
  }
  out += '\n';
}

void append_field(std::string& out, const SchemaField& field) {
  out += field.name;
  out += ':';
  append_type_word(out, field.field_type);
}

// Parameters of a function carry "*" when required; result headers never do.
void append_params(std::string& out, const std::vector<FunctionParam>& params, bool mark_required) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (i > 0) out += '|';
    out += params[i].name;
    out += ':';
    append_type_word(out, params[i].param_type);
    if (mark_required && params[i].required) out += '*';
  }
}

void append_schema(std::string& out, const SchemaBlock& schema) {
  out += "[SCHEMA:";
  out += schema.label;
  out += "]\n";
  for (std::size_t i = 0; i < schema.fields.size(); ++i) {
    if (i > 0) out += '|';
    append_field(out, schema.fields[i]);
  }
  out += '\n';
}

void append_data(std::string& out, const DataBlock& data) {
  line(out, "[DATA]");
  for (const Record& record : data.records) append_record(out, record);
}

void append_function(std::string& out, const FunctionDef& function) {
  out += '[';
  out += function.name;
  out += "]\nDESC[";
  out += function.description;
  out += "]\nIN[";
  append_params(out, function.inputs, true);
  out += "]\nOUT[";
  append_params(out, function.outputs, true);
  out += "]\n\n";
}

void append_functions(std::string& out, const FunctionsBlock& block) {
  line(out, "[FUNCTIONS]");
  for (const FunctionDef& function : block.functions) append_function(out, function);
}

void append_call(std::string& out, const CallBlock& call) {
  out += "[CALL]\n[";
  out += call.function_name;
  out += "]\n";
  for (const auto& [key, value] : call.arguments) {
    out += key;
    out += ':';
    out += value;
    out += '\n';
  }
}

void append_result(std::string& out, const ResultBlock& result) {
  out += "[RESULT]\n[";
  append_params(out, result.output_schema, false);
  out += "]\n";
  for (const Record& record : result.records) append_record(out, record);
  line(out, "[STATUS:str]");
  line(out, result.status == ResultStatus::Success ? "SUCCESS" : "ERROR");
  line(out, "[ERROR:str]");
  if (result.error_message) line(out, *result.error_message);
}

}  // namespace

void append_type_word(std::string& out, const DslType& type) {
  std::visit(Overloaded{
                 [&](const dsl::Int&) { out += "int"; },
                 [&](const dsl::Str&) { out += "str"; },
                 [&](const dsl::Float&) { out += "float"; },
                 [&](const dsl::Any&) { out += "any"; },
                 [&](const dsl::Reference& r) {
                   out += '@';
                   out += r.label;
                   out += '.';
                   out += r.field;
                 },
             },
             type);
}

std::string type_word(const DslType& type) {
  std::string out;
  append_type_word(out, type);
  return out;
}

void append_message(std::string& out, const AgentMessage& message) {
  std::visit(Overloaded{
                 [&](const SchemaBlock& b) { append_schema(out, b); },
                 [&](const DataBlock& b) { append_data(out, b); },
                 [&](const FunctionsBlock& b) { append_functions(out, b); },
                 [&](const CallBlock& b) { append_call(out, b); },
                 [&](const ResultBlock& b) { append_result(out, b); },
             },
             message);
}

std::string write_message(const AgentMessage& message) {
  std::string out;
  append_message(out, message);
  return out;
}

}  // namespace tarvik
