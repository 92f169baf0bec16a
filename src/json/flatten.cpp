#include "json/flatten.h"

#include <unordered_map>
#include <utility>

#include "json/cell_rules.h"
#include "json/writer.h"

namespace tarvik::json {
namespace {

// The next ID of `label`. Counting wraps instead of overflowing; two thousand million
// objects of one label do not fit in memory anyway.
std::int32_t take_id(FlattenState& state, std::string_view label) {
  auto it = state.id_counters.find(label);
  if (it == state.id_counters.end()) it = state.id_counters.emplace(std::string(label), 1).first;
  const std::int32_t id = it->second;
  it->second = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + 1u);
  return id;
}

std::string link_field_name(std::string_view parent_label) {
  std::string name = "@";
  name += parent_label;
  name += ".ID";
  return name;
}

// The first object of a label to be stored fixes its schema; later ones leave it be.
void store_schema_once(FlattenState& state, std::string_view label,
                       std::vector<SchemaField> fields) {
  if (state.schemas_by_label.contains(label)) return;
  state.schemas_by_label.emplace(std::string(label),
                                 SchemaBlock{0, std::string(label), std::move(fields)});
  state.label_order.emplace_back(label);
}

std::vector<Record>& records_of(FlattenState& state, std::string_view label) {
  auto it = state.records_by_label.find(label);
  if (it == state.records_by_label.end()) {
    it = state.records_by_label.emplace(std::string(label), std::vector<Record>{}).first;
  }
  return it->second;
}

// The scalar members of `document`, gathered once per document.
const std::vector<const Object::Member*>& scalar_members(FlattenState& state,
                                                         const Object& document) {
  if (state.sibling_source != &document) {
    state.sibling_source = &document;
    state.scalar_members.clear();
    for (const Object::Member& member : document) {
      if (!member.second.is_object() && !member.second.is_array()) {
        state.scalar_members.push_back(&member);
      }
    }
  }
  return state.scalar_members;
}

// What flatten_array_group infers once from the first element and uses for every element.
struct ArrayGroup {
  std::string_view label;
  std::optional<std::string> parent_label;  // "<group key>_parent" when there were siblings
  std::string parent_id;                    // the ID of this group's parent record
  std::string parent_column;                // "@<group key>_parent.ID" when there is a parent
  std::vector<SchemaField> fields;
  // Field name to the index of the first field with that name; a member of the first
  // element may share its name with the parent link column.
  std::unordered_map<std::string_view, std::size_t> first_field_named;
  // Object members of the first element, already flattened while the fields were inferred.
  std::unordered_map<std::string_view, std::string> first_element_ids;
};

// The parent record holds the document's scalar members other than the group key; it is
// stored only when there is at least one such member.
void store_parent_record(FlattenState& state, const Object& document, std::string_view group_key,
                         ArrayGroup& group) {
  std::vector<const Object::Member*> siblings;
  for (const Object::Member* member : scalar_members(state, document)) {
    if (member->first != group_key) siblings.push_back(member);
  }
  if (siblings.empty()) return;
  std::string label(group_key);
  label += "_parent";
  std::vector<SchemaField> fields{{"ID", dsl::Int{}}};
  for (const Object::Member* sibling : siblings) {
    fields.push_back({sibling->first, member_type(sibling->first, sibling->second)});
  }
  store_schema_once(state, label, std::move(fields));
  group.parent_id = std::to_string(take_id(state, label));
  Record record{group.parent_id};
  for (const Object::Member* sibling : siblings) record.push_back(cell_text(sibling->second));
  records_of(state, label).push_back(std::move(record));
  group.parent_column = link_field_name(label);
  group.parent_label = std::move(label);
}

// ID, the parent link when there is a parent record, then the first element's members.
// Object members are flattened here, so their labels come before the group's own.
void infer_group_fields(FlattenState& state, const Object& first, ArrayGroup& group) {
  group.fields.push_back({"ID", dsl::Int{}});
  if (group.parent_label) group.fields.push_back({group.parent_column, dsl::Int{}});
  for (const auto& [key, value] : first) {
    if (key == "ID") continue;
    group.fields.push_back({key, member_type(key, value)});
    if (value.is_object()) {
      group.first_element_ids.emplace(key, flatten_object(state, key, value.as_object(), {}));
    }
  }
  for (std::size_t i = 0; i < group.fields.size(); ++i) {
    group.first_field_named.try_emplace(group.fields[i].name, i);
  }
}

// An element's own "ID" member names it; otherwise the label's counter does.
std::string element_id(FlattenState& state, std::string_view label, const Object& element) {
  if (const Value* id = element.find("ID")) return cell_text(*id);
  return std::to_string(take_id(state, label));
}

std::string member_cell(FlattenState& state, const ArrayGroup& group, std::string_view name,
                        const Value& value, const ParentLink& link, bool first_element) {
  if (value.is_string()) return value.as_string();
  if (value.is_object()) {
    if (first_element) {
      auto done = group.first_element_ids.find(name);
      if (done != group.first_element_ids.end()) return done->second;
    }
    return flatten_object(state, name, value.as_object(), {});
  }
  // Items of an array in an element belong to that element, so they carry its ID.
  if (is_object_array(value)) return flatten_items(state, name, value.as_array(), link);
  return write_json(value);
}

std::string group_cell(FlattenState& state, const ArrayGroup& group, const Object& element,
                       const SchemaField& field, const ParentLink& link, bool first_element) {
  // The ID column always shows the ID that the element's children link to.
  if (field.name == "ID") return std::string(link.id);
  if (const Value* value = element.find(field.name)) {
    return member_cell(state, group, field.name, *value, link, first_element);
  }
  if (group.parent_label && field.name == group.parent_column) {
    return group.parent_id;
  }
  return {};
}

void flatten_group_element(FlattenState& state, const ArrayGroup& group, const Object& element,
                           bool first_element) {
  const std::string id = element_id(state, group.label, element);
  const ParentLink link{group.label, id};
  Record record;
  record.reserve(group.fields.size());
  for (std::size_t i = 0; i < group.fields.size(); ++i) {
    const std::size_t same = group.first_field_named.at(group.fields[i].name);
    if (same != i) {
      // A repeated column repeats its cell; its member is not flattened a second time.
      std::string copy = record[same];
      record.push_back(std::move(copy));
      continue;
    }
    record.push_back(group_cell(state, group, element, group.fields[i], link, first_element));
  }
  records_of(state, group.label).push_back(std::move(record));
  // Arrays of objects that are not columns (members the first element lacked).
  for (const auto& [key, value] : element) {
    if (is_object_array(value) && !group.first_field_named.contains(key)) {
      flatten_items(state, key, value.as_array(), link);
    }
  }
}

}  // namespace

std::string flatten_items(FlattenState& state, std::string_view label, const Array& items,
                          std::optional<ParentLink> parent) {
  std::string first_id;
  for (const Value& item : items) {
    if (!item.is_object()) continue;
    std::string id = flatten_object(state, label, item.as_object(), parent);
    if (first_id.empty()) first_id = std::move(id);
  }
  return first_id;
}

std::string flatten_object(FlattenState& state, std::string_view label, const Object& object,
                           std::optional<ParentLink> parent) {
  const std::string id = std::to_string(take_id(state, label));
  // Only the first object of a label to finish its walk stores the schema: once the label
  // has one, the fields are not inferred again for every object.
  const bool infer_fields = !state.schemas_by_label.contains(label);
  std::vector<SchemaField> fields;
  if (infer_fields) fields.push_back({"ID", dsl::Int{}});
  Record record{id};
  record.reserve(object.size() + 2);
  if (parent) {
    if (infer_fields) fields.push_back({link_field_name(parent->label), dsl::Int{}});
    record.emplace_back(parent->id);
  }
  // Cells of arrays of objects, in member order; they get their first item's ID once the
  // items are flattened, after this record is stored.
  std::vector<std::size_t> array_cells;
  for (const auto& [key, value] : object) {
    if (key == "ID") continue;
    if (infer_fields) fields.push_back({key, member_type(key, value)});
    if (value.is_object()) {
      record.push_back(flatten_object(state, key, value.as_object(), {}));
    } else if (is_object_array(value)) {
      array_cells.push_back(record.size());
      record.emplace_back();
    } else {
      record.push_back(cell_text(value));
    }
  }
  if (infer_fields) store_schema_once(state, label, std::move(fields));
  std::vector<Record>& records = records_of(state, label);
  const std::size_t position = records.size();
  records.push_back(std::move(record));
  // Items are flattened after the record is stored, so their labels come after this one.
  std::size_t next_array_cell = 0;
  for (const auto& [key, value] : object) {
    if (!is_object_array(value)) continue;
    std::string first_id = flatten_items(state, key, value.as_array(), ParentLink{label, id});
    // The items above may have added records of this label: index, do not hold a reference.
    if (key != "ID") records[position][array_cells[next_array_cell++]] = std::move(first_id);
  }
  return id;
}

void flatten_array_group(FlattenState& state, const Object& document, std::string_view group_key,
                         const Object& container, std::string_view key) {
  const Value* held = container.find(key);
  if (!held || !is_object_array(*held)) return;
  const Array& items = held->as_array();
  ArrayGroup group;
  group.label = key;
  store_parent_record(state, document, group_key, group);
  infer_group_fields(state, items.front().as_object(), group);
  store_schema_once(state, key, group.fields);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].is_object()) flatten_group_element(state, group, items[i].as_object(), i == 0);
  }
}

}  // namespace tarvik::json
