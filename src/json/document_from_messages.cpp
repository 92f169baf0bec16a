// messages_to_document: a whole message list as one document JSON object.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/cell_rules.h"
#include "json/document.h"
#include "json/document_index.h"
#include "json/nesting.h"

namespace tarvik::json {
namespace {

using Members = std::vector<Object::Member>;

bool starts_with_at(std::string_view name) noexcept { return !name.empty() && name.front() == '@'; }

// A data set is shown at the top unless it is shown elsewhere: inside its parents (it has
// an @ field) or where a reference column points at it. Without any schema nothing is
// shown elsewhere, so nothing is skipped.
bool shown_at_top(const DocumentIndex& index, std::string_view label, const LabelEntry& entry) {
  if (!index.has_schemas) return true;
  if (entry.schema && entry.has_back_link) return false;
  return !index.referenced_labels.contains(label);
}

void add_data_sets(const DocumentIndex& index, RecordNester& nester, Members& members) {
  for (const auto& [label, entry] : index.labels) {
    if (!entry.has_records || !shown_at_top(index, label, entry)) continue;
    Array rows;
    rows.reserve(entry.records.size());
    for (const Record* record : entry.records) {
      rows.push_back(nester.record_to_object(label, *record));
    }
    members.emplace_back(std::string(label), Value(std::move(rows)));
  }
}

Value inputs_object(const std::vector<FunctionParam>& params) {
  Members members;
  for (const FunctionParam& param : params) {
    Object description = Object::from_members(
        {{"required", Value(param.required)}, {"type", Value(type_name(param.param_type))}});
    members.emplace_back(param.name, Value(std::move(description)));
  }
  return Value(Object::from_members(std::move(members)));
}

Value outputs_object(const std::vector<FunctionParam>& params) {
  Members members;
  for (const FunctionParam& param : params) {
    members.emplace_back(param.name, Value(type_name(param.param_type)));
  }
  return Value(Object::from_members(std::move(members)));
}

Value functions_member(const std::vector<const FunctionDef*>& functions) {
  Array items;
  items.reserve(functions.size());
  for (const FunctionDef* function : functions) {
    items.push_back(Value(Object::from_members({
        {"name", Value(function->name)},
        {"description", Value(function->description)},
        {"inputs", inputs_object(function->inputs)},
        {"outputs", outputs_object(function->outputs)},
    })));
  }
  return Value(std::move(items));
}

// Argument values stay text: a call shows exactly what was written.
Value call_member(const CallBlock& call) {
  Members arguments;
  for (const auto& [key, value] : call.arguments) arguments.emplace_back(key, Value(value));
  return Value(Object::from_members({
      {"function", Value(call.function_name)},
      {"arguments", Value(Object::from_members(std::move(arguments)))},
  }));
}

// The data set a result column points at: its Reference label, else the label its
// @ name spells ("@Order.ID" points at Order); none for plain columns.
std::optional<std::string_view> referred_label(const FunctionParam& param) {
  if (const auto* ref = std::get_if<dsl::Reference>(&param.param_type)) return ref->label;
  if (!starts_with_at(param.name)) return std::nullopt;
  std::string_view rest = std::string_view(param.name).substr(1);
  return rest.substr(0, rest.find('.'));
}

Value result_row(const std::vector<FunctionParam>& params, const Record& row,
                 RecordNester& nester) {
  Members members;
  const std::size_t width = std::min(params.size(), row.size());
  for (std::size_t j = 0; j < width; ++j) {
    const FunctionParam& param = params[j];
    auto label = referred_label(param);
    if (!label) {
      members.emplace_back(param.name, typed_cell(param.param_type, row[j]));
      continue;
    }
    std::string key = starts_with_at(param.name) ? std::string(*label) : param.name;
    members.emplace_back(std::move(key), nester.row_reference(*label, row[j]));
  }
  return Value(Object::from_members(std::move(members)));
}

Value result_member(const ResultBlock& result, RecordNester& nester) {
  Array data;
  data.reserve(result.records.size());
  for (const Record& row : result.records) {
    data.push_back(result_row(result.output_schema, row, nester));
  }
  Value error = result.error_message ? Value(*result.error_message) : Value(nullptr);
  const char* status = result.status == ResultStatus::Error ? "ERROR" : "SUCCESS";
  return Value(Object::from_members({
      {"data", Value(std::move(data))},
      {"status", Value(status)},
      {"error", std::move(error)},
  }));
}

}  // namespace

Value messages_to_document(const std::vector<AgentMessage>& messages) {
  const DocumentIndex index = build_document_index(messages);
  RecordNester nester(index);
  Members members;
  add_data_sets(index, nester, members);
  // Added after the data sets: a data set named "functions", "call" or "result" gives way.
  if (!index.functions.empty()) {
    members.emplace_back("functions", functions_member(index.functions));
  }
  if (index.last_call) members.emplace_back("call", call_member(*index.last_call));
  if (index.last_result) members.emplace_back("result", result_member(*index.last_result, nester));
  return Value(Object::from_members(std::move(members)));
}

}  // namespace tarvik::json
