#include "json/nesting.h"

#include <algorithm>
#include <utility>

#include "json/cell_rules.h"
#include "json/document.h"

namespace tarvik::json {
namespace {

bool is_back_link(std::string_view field_name) noexcept {
  return !field_name.empty() && field_name.front() == '@';
}

// Pops the path entry pushed by its constructor, so every return path restores the path.
class PathStep {
 public:
  PathStep(std::vector<const Record*>& path, const Record* record) : path_(path) {
    path_.push_back(record);
  }
  ~PathStep() { path_.pop_back(); }
  PathStep(const PathStep&) = delete;
  PathStep& operator=(const PathStep&) = delete;

 private:
  std::vector<const Record*>& path_;
};

}  // namespace

Value RecordNester::record_to_object(std::string_view label, const Record& values) {
  PathStep step(path_, &values);
  return object_of(index_.find(label), values);
}

Value RecordNester::row_reference(std::string_view label, std::string_view value) {
  PathStep step(path_, nullptr);
  return referenced_cell(label, value);
}

bool RecordNester::on_path(const Record& record) const noexcept {
  return std::find(path_.begin(), path_.end(), &record) != path_.end();
}

// A record met again on its own path, or one that would sit too deep, is shown as the
// value that pointed at it (its first value) instead of being nested once more.
Value RecordNester::nested(const LabelEntry& entry, const Record& record) {
  if (on_path(record) || path_.size() >= kMaxNestingDepth) return text_to_value(record.front());
  PathStep step(path_, &record);
  return object_of(&entry, record);
}

Value RecordNester::referenced_cell(std::string_view label, std::string_view value) {
  const LabelEntry* entry = index_.find(label);
  if (entry) {
    auto match = entry->first_by_id.find(value);
    if (match != entry->first_by_id.end()) return nested(*entry, *match->second);
  }
  return text_to_value(value);
}

Value RecordNester::object_of(const LabelEntry* entry, const Record& values) {
  if (!entry || !entry->schema) return Value(nullptr);
  const std::vector<SchemaField>& fields = entry->schema->fields;
  std::vector<Object::Member> members;
  const std::size_t width = std::min(fields.size(), values.size());
  members.reserve(width + entry->children.size());
  for (std::size_t i = 0; i < width; ++i) {
    const SchemaField& field = fields[i];
    const std::string& value = values[i];
    if (is_back_link(field.name)) {
      members.emplace_back(field.name, text_to_value(value));
    } else if (const auto* ref = std::get_if<dsl::Reference>(&field.field_type)) {
      members.emplace_back(field.name, referenced_cell(ref->label, value));
    } else {
      members.emplace_back(field.name, typed_cell(field.field_type, value));
    }
  }
  // Children come after the fields, so a child data set replaces a field of its name.
  const std::string_view id = values.empty() ? std::string_view() : values.front();
  for (const ChildLink& child : entry->children) {
    auto linked = child.by_parent_id->find(id);
    if (linked == child.by_parent_id->end()) continue;
    Array items;
    items.reserve(linked->second.size());
    for (const Record* record : linked->second) items.push_back(nested(*child.entry, *record));
    members.emplace_back(std::string(child.label), Value(std::move(items)));
  }
  return Value(Object::from_members(std::move(members)));
}

}  // namespace tarvik::json
