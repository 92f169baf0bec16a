#include "json/document_index.h"

#include <algorithm>
#include <optional>
#include <string>

#include "model/overloaded.h"

namespace tarvik::json {
namespace {

bool is_back_link(std::string_view field_name) noexcept {
  return !field_name.empty() && field_name.front() == '@';
}

// "@Order.ID" names the parent Order; "@Order" too; a lone "@" names the empty label.
std::string_view parent_label_of(std::string_view field_name) noexcept {
  std::string_view rest = field_name.substr(1);
  return rest.substr(0, rest.find('.'));
}

void add_message(DocumentIndex& index, const AgentMessage& message) {
  std::visit(Overloaded{
                 [&](const SchemaBlock& schema) {
                   index.labels[schema.label].schema = &schema;
                   index.has_schemas = true;
                 },
                 [&](const DataBlock& data) {
                   // Records that no schema applied to have no label to be shown under.
                   if (!data.schema_label) return;
                   LabelEntry& entry = index.labels[*data.schema_label];
                   entry.has_records = true;
                   for (const Record& record : data.records) entry.records.push_back(&record);
                 },
                 [&](const FunctionsBlock& block) {
                   for (const FunctionDef& function : block.functions) {
                     index.functions.push_back(&function);
                   }
                 },
                 [&](const CallBlock& call) { index.last_call = &call; },
                 [&](const ResultBlock& result) { index.last_result = &result; },
             },
             message);
}

void index_first_values(LabelEntry& entry) {
  for (const Record* record : entry.records) {
    // try_emplace keeps the earliest record for each first value.
    if (!record->empty()) entry.first_by_id.try_emplace(record->front(), record);
  }
}

void note_schema_fields(DocumentIndex& index, LabelEntry& entry) {
  for (const SchemaField& field : entry.schema->fields) {
    if (is_back_link(field.name)) entry.has_back_link = true;
    if (const auto* ref = std::get_if<dsl::Reference>(&field.field_type)) {
      index.referenced_labels.insert(ref->label);
    }
  }
}

// The first field that begins with @ and holds "<parent>." anywhere in its name.
std::optional<std::size_t> link_column(const SchemaBlock& child, std::string_view parent) {
  std::string needle(parent);
  needle += '.';
  for (std::size_t i = 0; i < child.fields.size(); ++i) {
    const std::string& name = child.fields[i].name;
    if (is_back_link(name) && name.find(needle) != std::string::npos) return i;
  }
  return std::nullopt;
}

const RecordsByValue& records_by_column(LabelEntry& entry, std::size_t column) {
  auto [it, inserted] = entry.by_column.try_emplace(column);
  if (inserted) {
    for (const Record* record : entry.records) {
      if (record->size() > column) it->second[(*record)[column]].push_back(record);
    }
  }
  return it->second;
}

using ChildLabels = std::unordered_map<std::string_view, std::vector<std::string_view>>;

// Parent label to the labels of the schemas whose @ fields name it, each listed once.
ChildLabels child_labels(const DocumentIndex& index) {
  ChildLabels children;
  for (const auto& [label, entry] : index.labels) {
    if (!entry.schema) continue;
    for (const SchemaField& field : entry.schema->fields) {
      if (is_back_link(field.name)) children[parent_label_of(field.name)].push_back(label);
    }
  }
  for (auto& [parent, labels] : children) {
    std::sort(labels.begin(), labels.end());
    labels.erase(std::unique(labels.begin(), labels.end()), labels.end());
  }
  return children;
}

void link_children(DocumentIndex& index) {
  for (const auto& [parent, labels] : child_labels(index)) {
    auto parent_entry = index.labels.find(parent);
    if (parent_entry == index.labels.end()) continue;
    for (std::string_view label : labels) {
      LabelEntry& child = index.labels.find(label)->second;
      if (!child.has_records) continue;
      auto column = link_column(*child.schema, parent);
      if (!column) continue;
      parent_entry->second.children.push_back({label, &child, &records_by_column(child, *column)});
    }
  }
}

}  // namespace

const LabelEntry* DocumentIndex::find(std::string_view label) const {
  auto it = labels.find(label);
  return it == labels.end() ? nullptr : &it->second;
}

DocumentIndex build_document_index(const std::vector<AgentMessage>& messages) {
  DocumentIndex index;
  for (const AgentMessage& message : messages) add_message(index, message);
  for (auto& [label, entry] : index.labels) {
    index_first_values(entry);
    if (entry.schema) note_schema_fields(index, entry);
  }
  link_children(index);
  return index;
}

}  // namespace tarvik::json
