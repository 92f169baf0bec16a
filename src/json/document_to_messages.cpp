// document_to_messages: a call document, a result document, or data flattened into schemas
// and records.
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/document.h"
#include "json/document_tape.h"
#include "json/flatten_tape.h"
#include "json/reader.h"
#include "json/record_tables.h"
#include "json/value_tape.h"
#include "writer/writer.h"

namespace tarvik::json {
namespace {

const TapeNode* member_of(const DocumentTape& tape, const TapeNode* value, std::string_view key) {
  return value && value->is_object() ? tape.find(*value, key) : nullptr;
}

std::optional<std::string_view> string_member(const DocumentTape& tape, const TapeNode* value,
                                              std::string_view key) {
  const TapeNode* member = member_of(tape, value, key);
  if (member && member->is_string()) return member->string();
  return std::nullopt;
}

std::string owned_cell(RecordTables& tables, const DocumentTape& tape, const TapeNode& value) {
  return std::string(cell_of(tables, tape, value));
}

// A call document shows only its call: the function name and each argument as text.
CallBlock call_block(RecordTables& tables, const DocumentTape& tape, const TapeNode& call) {
  CallBlock block;
  const auto function = string_member(tape, &call, "function");
  block.function_name = function ? std::string(*function) : "Unknown";
  const TapeNode* arguments = member_of(tape, &call, "arguments");
  if (arguments && arguments->is_object()) {
    for (const TapeMember& member : tape.members(*arguments)) {
      block.arguments.emplace_back(std::string(member.key()),
                                   owned_cell(tables, tape, tape.node(member.value)));
    }
  }
  return block;
}

// The columns of a result come from its first row. Its object members are flattened
// here, once; the returned IDs stand in that row's cells.
struct ResultColumns {
  std::vector<FunctionParam> params;
  std::vector<std::optional<std::string_view>> first_row_ids;  // one per param
};

ResultColumns result_columns(RecordTables& tables, const DocumentTape& tape,
                             const TapeNode& first_row) {
  ResultColumns columns;
  for (const TapeMember& member : tape.members(first_row)) {
    const TapeNode& value = tape.node(member.value);
    columns.params.push_back({std::string(member.key()), member_type(tape, member.key(), value),
                              false});
    columns.first_row_ids.push_back(
        value.is_object() ? std::optional(flatten_object(tables, tape, member.key(), value, {}))
                          : std::nullopt);
  }
  return columns;
}

std::string_view result_cell(RecordTables& tables, const DocumentTape& tape,
                             std::string_view name, const TapeNode& value) {
  if (value.is_object()) return flatten_object(tables, tape, name, value, {});
  // Every object item is stored, without a parent link; the cell names the first.
  if (tape.is_object_array(value)) return flatten_items(tables, tape, name, value, {});
  return cell_of(tables, tape, value);
}

Record result_record(RecordTables& tables, const DocumentTape& tape, const ResultColumns& columns,
                     const TapeNode& row, bool first_row) {
  Record record;
  // A row that is not an object has no cells.
  if (!row.is_object()) return record;
  record.reserve(columns.params.size());
  for (std::size_t j = 0; j < columns.params.size(); ++j) {
    const std::string& name = columns.params[j].name;
    const TapeNode* value = tape.find(row, name);
    if (!value) {
      record.emplace_back();
    } else if (first_row && columns.first_row_ids[j]) {
      record.emplace_back(*columns.first_row_ids[j]);
    } else {
      record.emplace_back(result_cell(tables, tape, name, *value));
    }
  }
  return record;
}

ResultBlock result_block(RecordTables& tables, const DocumentTape& tape, const TapeNode& result) {
  ResultBlock block;
  const auto status = string_member(tape, &result, "status");
  block.status = status && *status == "ERROR" ? ResultStatus::Error : ResultStatus::Success;
  if (const auto error = string_member(tape, &result, "error")) {
    block.error_message = std::string(*error);
  }
  const TapeNode* data = member_of(tape, &result, "data");
  if (!data || !data->is_array() || data->size == 0) return block;
  const auto rows = tape.items(*data);
  // Without an object first row there are no columns, so every row gives an empty record.
  ResultColumns columns;
  const TapeNode& first_row = tape.node(rows.front());
  if (first_row.is_object()) columns = result_columns(tables, tape, first_row);
  block.output_schema = columns.params;
  block.records.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    block.records.push_back(result_record(tables, tape, columns, tape.node(rows[i]), i == 0));
  }
  return block;
}

// Each array of objects of an object member is a group under that member's key.
void flatten_groups_in(RecordTables& tables, const DocumentTape& tape, std::string_view group_key,
                       const TapeNode& holder) {
  for (const TapeMember& member : tape.members(holder)) {
    if (tape.is_object_array(tape.node(member.value))) {
      flatten_array_group(tables, tape, group_key, holder, member.key());
    }
  }
}

// `embedded` keeps the documents read from member texts: cells view their strings.
void flatten_data_members(RecordTables& tables, const DocumentTape& tape,
                          std::deque<Value>& embedded) {
  const TapeNode& document = tape.root();
  note_siblings(tables, tape, document);
  for (const TapeMember& member : tape.members(document)) {
    const TapeNode& value = tape.node(member.value);
    if (value.is_object()) {
      flatten_groups_in(tables, tape, member.key(), value);
    } else if (value.is_string()) {
      // A member may hold the JSON text of an object instead of the object itself.
      auto parsed = read_json(value.string());
      if (parsed && parsed.value().is_object()) {
        const DocumentTape held(embedded.emplace_back(std::move(parsed).value()));
        flatten_groups_in(tables, held, member.key(), held.root());
      }
    } else if (tape.is_object_array(value)) {
      flatten_array_group(tables, tape, member.key(), document, member.key());
    }
  }
}

// A resource document ("apiVersion" present) is one object of its kind: its "spec" when
// that is an object, else the whole document.
void flatten_resource(RecordTables& tables, const DocumentTape& tape) {
  const TapeNode& document = tape.root();
  if (!tape.find(document, "apiVersion")) return;
  const TapeNode* kind = tape.find(document, "kind");
  const std::string_view label = kind && kind->is_string() ? kind->string() : "root";
  const TapeNode* spec = tape.find(document, "spec");
  flatten_object(tables, tape, label, spec && spec->is_object() ? *spec : document, {});
}

// What a document maps to: a call alone, or a result or nothing first and then the stored
// schemas and records.
struct Flattened {
  explicit Flattened(RecordTables::Form form) : tables(form) {}
  std::optional<AgentMessage> first;
  RecordTables tables;
  std::deque<Value> embedded;
};

void flatten_document(const DocumentTape& tape, Flattened& out) {
  const TapeNode& document = tape.root();
  if (!document.is_object()) return;
  // A call document is its call and nothing else.
  if (const TapeNode* call = tape.find(document, "call")) {
    out.first = call_block(out.tables, tape, *call);
    return;
  }
  if (const TapeNode* result = tape.find(document, "result")) {
    out.first = result_block(out.tables, tape, *result);
    return;
  }
  flatten_data_members(out.tables, tape, out.embedded);
  flatten_resource(out.tables, tape);
}

}  // namespace

std::vector<AgentMessage> document_to_messages(const Value& document) {
  const ValueDocument laid_out(document);
  return document_to_messages(laid_out.tape());
}

void append_document_notation(TextBuffer& out, const Value& document) {
  const ValueDocument laid_out(document);
  append_document_notation(out, laid_out.tape());
}

std::vector<AgentMessage> document_to_messages(const DocumentTape& tape) {
  Flattened flattened(RecordTables::Form::Cells);
  flatten_document(tape, flattened);
  std::vector<AgentMessage> messages;
  messages.reserve(2 * flattened.tables.stored().size() + 1);
  if (flattened.first) messages.push_back(std::move(*flattened.first));
  append_tables_messages(messages, flattened.tables);
  return messages;
}

void append_document_notation(TextBuffer& out, const DocumentTape& tape) {
  Flattened flattened(RecordTables::Form::Notation);
  flatten_document(tape, flattened);
  if (flattened.first) {
    std::string text;
    append_message(text, *flattened.first);
    text += '\n';
    out.put(text);
  }
  append_tables_notation(out, flattened.tables);
}

}  // namespace tarvik::json
