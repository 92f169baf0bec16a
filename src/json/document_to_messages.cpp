// document_to_messages: a call document, a result document, or data flattened into schemas
// and records.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/cell_rules.h"
#include "json/document.h"
#include "json/flatten.h"
#include "json/reader.h"
#include "json/writer.h"

namespace tarvik::json {
namespace {

const Value* member_of(const Value& value, std::string_view key) {
  return value.is_object() ? value.as_object().find(key) : nullptr;
}

const std::string* string_member(const Value& value, std::string_view key) {
  const Value* member = member_of(value, key);
  return member && member->is_string() ? &member->as_string() : nullptr;
}

// A call document shows only its call: the function name and each argument as text.
CallBlock call_block(const Value& call) {
  CallBlock block;
  const std::string* function = string_member(call, "function");
  block.function_name = function ? *function : "Unknown";
  const Value* arguments = member_of(call, "arguments");
  if (arguments && arguments->is_object()) {
    for (const auto& [key, value] : arguments->as_object()) {
      block.arguments.emplace_back(key, cell_text(value));
    }
  }
  return block;
}

// The columns of a result come from its first row. Its object members are flattened
// here, once; the returned IDs stand in that row's cells.
struct ResultColumns {
  std::vector<FunctionParam> params;
  std::vector<std::optional<std::string>> first_row_ids;  // one per param
};

ResultColumns result_columns(FlattenState& state, const Object& first_row) {
  ResultColumns columns;
  for (const auto& [key, value] : first_row) {
    columns.params.push_back({key, member_type(key, value), false});
    columns.first_row_ids.push_back(
        value.is_object() ? std::optional(flatten_object(state, key, value.as_object(), {}))
                          : std::nullopt);
  }
  return columns;
}

std::string result_cell(FlattenState& state, const std::string& name, const Value& value) {
  if (value.is_string()) return value.as_string();
  if (value.is_object()) return flatten_object(state, name, value.as_object(), {});
  // Every object item is stored, without a parent link; the cell names the first.
  if (is_object_array(value)) return flatten_items(state, name, value.as_array(), {});
  return write_json(value);
}

Record result_record(FlattenState& state, const ResultColumns& columns, const Value& row,
                     bool first_row) {
  Record record;
  // A row that is not an object has no cells.
  if (!row.is_object()) return record;
  record.reserve(columns.params.size());
  for (std::size_t j = 0; j < columns.params.size(); ++j) {
    const std::string& name = columns.params[j].name;
    const Value* value = row.as_object().find(name);
    if (!value) {
      record.emplace_back();
    } else if (first_row && columns.first_row_ids[j]) {
      record.push_back(*columns.first_row_ids[j]);
    } else {
      record.push_back(result_cell(state, name, *value));
    }
  }
  return record;
}

ResultBlock result_block(FlattenState& state, const Value& result) {
  ResultBlock block;
  const std::string* status = string_member(result, "status");
  block.status = status && *status == "ERROR" ? ResultStatus::Error : ResultStatus::Success;
  if (const std::string* error = string_member(result, "error")) block.error_message = *error;
  const Value* data = member_of(result, "data");
  if (!data || !data->is_array() || data->as_array().empty()) return block;
  const Array& rows = data->as_array();
  // Without an object first row there are no columns, so every row gives an empty record.
  ResultColumns columns;
  if (rows.front().is_object()) columns = result_columns(state, rows.front().as_object());
  block.output_schema = columns.params;
  block.records.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    block.records.push_back(result_record(state, columns, rows[i], i == 0));
  }
  return block;
}

// Each array of objects of an object member is a group under that member's key.
void flatten_groups_in(FlattenState& state, const Object& document, std::string_view group_key,
                       const Object& holder) {
  for (const auto& [key, value] : holder) {
    if (is_object_array(value)) flatten_array_group(state, document, group_key, holder, key);
  }
}

void flatten_data_members(FlattenState& state, const Object& document) {
  for (const auto& [key, value] : document) {
    if (value.is_object()) {
      flatten_groups_in(state, document, key, value.as_object());
    } else if (value.is_string()) {
      // A member may hold the JSON text of an object instead of the object itself.
      auto parsed = read_json(value.as_string());
      if (parsed && parsed.value().is_object()) {
        flatten_groups_in(state, document, key, parsed.value().as_object());
      }
    } else if (is_object_array(value)) {
      flatten_array_group(state, document, key, document, key);
    }
  }
}

// A resource document ("apiVersion" present) is one object of its kind: its "spec" when
// that is an object, else the whole document.
void flatten_resource(FlattenState& state, const Object& document) {
  if (!document.contains("apiVersion")) return;
  const Value* kind = document.find("kind");
  const std::string label = kind && kind->is_string() ? kind->as_string() : "root";
  const Value* spec = document.find("spec");
  const Object& target = spec && spec->is_object() ? spec->as_object() : document;
  flatten_object(state, label, target, {});
}

// Each schema, in the order stored, followed by all records of its label.
void append_stored(FlattenState& state, std::vector<AgentMessage>& messages) {
  for (const std::string& label : state.label_order) {
    auto schema = state.schemas_by_label.find(label);
    messages.emplace_back(std::move(schema->second));
    DataBlock data{label, {}};
    auto records = state.records_by_label.find(label);
    if (records != state.records_by_label.end()) data.records = std::move(records->second);
    messages.emplace_back(std::move(data));
  }
}

}  // namespace

std::vector<AgentMessage> document_to_messages(const Value& document) {
  if (!document.is_object()) return {};
  const Object& top = document.as_object();
  std::vector<AgentMessage> messages;
  // A call document is its call and nothing else.
  if (const Value* call = top.find("call")) {
    messages.emplace_back(call_block(*call));
    return messages;
  }
  FlattenState state;
  if (const Value* result = top.find("result")) {
    messages.emplace_back(result_block(state, *result));
  } else {
    flatten_data_members(state, top);
    flatten_resource(state, top);
  }
  append_stored(state, messages);
  return messages;
}

}  // namespace tarvik::json
