#include "json/document_index.h"

#include <algorithm>
#include <optional>
#include <string>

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

void add_parts(DocumentIndex& index, const DocumentParts& parts) {
  for (const SchemaBlock* schema : parts.schemas) {
    // A later schema with the same label replaces an earlier one.
    index.labels[schema->label].schema = schema;
    index.has_schemas = true;
  }
  // Each label's records laid out once, without regrowing on the way.
  for (const DataSetParts& data : parts.data_sets) {
    LabelEntry& entry = index.labels[data.label];
    entry.has_records = true;
    entry.expected_records += data.records.end - data.records.first;
  }
  for (const DataSetParts& data : parts.data_sets) {
    LabelEntry& entry = index.labels[data.label];
    entry.records.reserve(entry.expected_records);
    for (std::size_t i = data.records.first; i < data.records.end; ++i) {
      entry.records.push_back(parts.record(i));
    }
  }
  index.functions = parts.functions;
  index.last_call = parts.last_call;
  if (parts.last_result) index.last_result = &*parts.last_result;
}

void index_first_values(LabelEntry& entry) {
  entry.first_by_id.reserve(entry.records.size());
  for (std::size_t i = 0; i < entry.records.size(); ++i) {
    // insert keeps the earliest record for each first value.
    const RecordView& record = entry.records[i];
    if (!record.empty()) entry.first_by_id.insert(record.front(), static_cast<std::uint32_t>(i));
  }
}

// Only the data sets that something looks records up in by first value get that index:
// those a Reference column names and those a column of the last result refers to.
void index_looked_up_labels(DocumentIndex& index) {
  std::unordered_set<std::string_view> looked_up = index.referenced_labels;
  if (index.last_result) {
    for (const FunctionParam& param : *index.last_result->output_schema) {
      if (const std::optional<std::string_view> label = referred_label(param)) {
        looked_up.insert(*label);
      }
    }
  }
  for (auto& [label, entry] : index.labels) {
    if (looked_up.contains(label)) index_first_values(entry);
  }
}

void note_schema_fields(DocumentIndex& index, LabelEntry& entry) {
  const std::vector<SchemaField>& fields = entry.schema->fields;
  for (const SchemaField& field : fields) {
    if (is_back_link(field.name)) entry.has_back_link = true;
    if (const auto* ref = std::get_if<dsl::Reference>(&field.field_type)) {
      index.referenced_labels.insert(ref->label);
    }
  }
}

// Once the children are known: the members of a record, in key order.
void plan_members(LabelEntry& entry) {
  using Planned = LabelEntry::PlannedMember;
  std::vector<Planned> plan;
  const std::vector<SchemaField>& fields = entry.schema->fields;
  for (std::size_t i = 0; i < fields.size(); ++i) plan.push_back({fields[i].name, i});
  std::sort(plan.begin(), plan.end(),
            [](const Planned& a, const Planned& b) { return a.key < b.key; });
  if (std::adjacent_find(plan.begin(), plan.end(), [](const Planned& a, const Planned& b) {
        return a.key == b.key;
      }) != plan.end()) {
    return;  // two fields share a name: no plan
  }
  for (std::size_t c = 0; c < entry.children.size(); ++c) {
    const std::string_view label = entry.children[c].label;
    auto at = std::lower_bound(plan.begin(), plan.end(), label,
                               [](const Planned& p, std::string_view key) { return p.key < key; });
    if (at != plan.end() && at->key == label) {
      at->child = c;
    } else {
      plan.insert(at, Planned{label, Planned::kNone, c});
    }
  }
  entry.member_plan = std::move(plan);
}

// Once every entry exists: where each Reference field points.
void note_field_targets(DocumentIndex& index) {
  for (auto& [label, entry] : index.labels) {
    if (!entry.schema) continue;
    for (const SchemaField& field : entry.schema->fields) {
      const auto* ref = std::get_if<dsl::Reference>(&field.field_type);
      entry.field_targets.push_back(ref ? index.find(ref->label) : nullptr);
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
  auto found = entry.by_column.find(column);
  if (found == entry.by_column.end()) {
    found = entry.by_column.emplace(column, RecordsByValue(entry.records, column)).first;
  }
  return found->second;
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

RecordsByValue::RecordsByValue(const RecordList& records, std::size_t column) {
  // Number the groups and count their members...
  std::vector<std::uint32_t, LargePageAllocator<std::uint32_t>> group_of(records.size(),
                                                                         UINT32_MAX);
  std::vector<std::uint32_t> counts;
  groups_.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].size() <= column) continue;
    const auto next = static_cast<std::uint32_t>(counts.size());
    const std::uint32_t group = groups_.insert(records[i][column], next);
    if (group == next) counts.push_back(0);
    ++counts[group];
    group_of[i] = group;
  }
  // ...then lay the groups out one after the other, each in record order.
  starts_.assign(counts.size() + 1, 0);
  for (std::size_t g = 0; g < counts.size(); ++g) starts_[g + 1] = starts_[g] + counts[g];
  members_.resize(starts_.back());
  std::vector<std::uint32_t> filled(starts_.begin(), starts_.end() - 1);
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (group_of[i] != UINT32_MAX) members_[filled[group_of[i]]++] = &records[i];
  }
}

std::span<const RecordView* const> RecordsByValue::find(std::string_view value) const noexcept {
  const std::optional<std::uint32_t> group = groups_.find(value);
  if (!group) return {};
  return std::span<const RecordView* const>(members_.data() + starts_[*group],
                                        starts_[*group + 1] - starts_[*group]);
}


std::optional<std::string_view> referred_label(const FunctionParam& param) {
  if (const auto* ref = std::get_if<dsl::Reference>(&param.param_type)) return ref->label;
  if (!is_back_link(param.name)) return std::nullopt;
  return parent_label_of(param.name);
}

const LabelEntry* DocumentIndex::find(std::string_view label) const {
  auto it = labels.find(label);
  return it == labels.end() ? nullptr : &it->second;
}

DocumentIndex build_document_index(const DocumentParts& parts) {
  DocumentIndex index;
  add_parts(index, parts);
  for (auto& [label, entry] : index.labels) {
    if (entry.schema) note_schema_fields(index, entry);
  }
  index_looked_up_labels(index);
  link_children(index);
  note_field_targets(index);
  for (auto& [label, entry] : index.labels) {
    if (entry.schema) plan_members(entry);
  }
  return index;
}

}  // namespace tarvik::json
