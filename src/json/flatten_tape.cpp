#include "json/flatten_tape.h"

#include <charconv>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/writer.h"

namespace tarvik::json {
namespace {

// flatten_object for callers that already hold the label's table.
std::string_view flatten_object_into(RecordTables& tables, const DocumentTape& tape,
                                     LabelTable& table, const TapeNode& object,
                                     std::optional<TapeParentLink> parent);

std::string link_field_name(std::string_view parent_label) {
  std::string name = "@";
  name += parent_label;
  name += ".ID";
  return name;
}

template <class Integer>
std::string_view integer_cell(TextArena& arena, Integer value) {
  constexpr std::size_t kRoom = 21;  // "-9223372036854775808"
  char* at = arena.room(kRoom);
  return arena.commit(std::to_chars(at, at + kRoom, value).ptr);
}

// What flatten_array_group infers once from the first element and uses for every element.
struct ArrayGroup {
  LabelTable* parent = nullptr;  // "<group key>_parent", when the document has siblings
  std::string_view parent_id;    // the ID of this group's parent record
  std::string parent_column;     // "@<group key>_parent.ID" when there is a parent
  std::vector<SchemaField> fields;
  // For each field, the first field with its name: a member of the first element may share
  // its name with the parent link column, and then repeats that column's cell.
  std::vector<std::size_t> first_same;
  std::unordered_map<std::string_view, std::size_t> field_named;
  // Object members of the first element, already flattened while the fields were inferred.
  std::vector<std::pair<std::string_view, std::string_view>> first_element_ids;
};

// The parent record holds the document's scalar members other than the group key; it is
// stored only when there is at least one such member.
void store_parent_record(RecordTables& tables, std::string_view group_key, ArrayGroup& group) {
  std::vector<const RecordTables::Sibling*> siblings;
  for (const RecordTables::Sibling& sibling : tables.siblings) {
    if (sibling.key != group_key) siblings.push_back(&sibling);
  }
  if (siblings.empty()) return;
  std::string label(group_key);
  label += "_parent";
  LabelTable& parent = tables.table(label);
  if (!parent.has_schema) {
    std::vector<SchemaField> fields{{"ID", dsl::Int{}}};
    for (const RecordTables::Sibling* sibling : siblings) {
      fields.push_back({std::string(sibling->key), sibling->type});
    }
    tables.store_schema(parent, std::move(fields));
  }
  group.parent_id = tables.take_id(parent);
  std::vector<std::string_view>& pending = tables.pending();
  const std::size_t start = pending.size();
  pending.push_back(group.parent_id);
  for (const RecordTables::Sibling* sibling : siblings) pending.push_back(sibling->cell);
  tables.finish_record(parent, start);
  group.parent_column = link_field_name(parent.label);
  group.parent = &parent;
}

// ID, the parent link when there is a parent record, then the first element's members.
// Object members are flattened here, so their labels come before the group's own.
void infer_group_fields(RecordTables& tables, const DocumentTape& tape, const TapeNode& first,
                        ArrayGroup& group) {
  group.fields.push_back({"ID", dsl::Int{}});
  if (group.parent) group.fields.push_back({group.parent_column, dsl::Int{}});
  for (const TapeMember& member : tape.members(first)) {
    if (member.key() == "ID") continue;
    const TapeNode& value = tape.node(member.value);
    group.fields.push_back({std::string(member.key()), member_type(tape, member.key(), value)});
    if (value.is_object()) {
      group.first_element_ids.emplace_back(member.key(),
                                           flatten_object(tables, tape, member.key(), value, {}));
    }
  }
  for (std::size_t i = 0; i < group.fields.size(); ++i) {
    const auto named = group.field_named.try_emplace(group.fields[i].name, i).first;
    group.first_same.push_back(named->second);
  }
}

// An element's own "ID" member names it; otherwise the label's counter does.
std::string_view element_id(RecordTables& tables, const DocumentTape& tape, LabelTable& table,
                            const TapeNode& element) {
  if (const TapeNode* id = tape.find(element, "ID")) return cell_of(tables, tape, *id);
  return tables.take_id(table);
}

std::string_view member_cell(RecordTables& tables, const DocumentTape& tape,
                             const ArrayGroup& group, std::string_view name, const TapeNode& value,
                             const TapeParentLink& link, bool first_element) {
  if (value.is_string()) return value.string();
  if (value.is_object()) {
    if (first_element) {
      for (const auto& [key, id] : group.first_element_ids) {
        if (key == name) return id;
      }
    }
    return flatten_object(tables, tape, name, value, {});
  }
  // Items of an array in an element belong to that element, so they carry its ID.
  if (tape.is_object_array(value)) return flatten_items(tables, tape, name, value, link);
  return cell_of(tables, tape, value);
}

// Field 0 is "ID" and, with a parent record, field 1 its link column; members of the first
// element named "ID" are not fields.
std::string_view group_cell(RecordTables& tables, const DocumentTape& tape,
                            const ArrayGroup& group, const TapeNode& element, std::size_t field,
                            const TapeParentLink& link, bool first_element) {
  // The ID column always shows the ID that the element's children link to.
  if (field == 0) return link.id;
  const std::string& name = group.fields[field].name;
  if (const TapeNode* value = tape.find(element, name)) {
    return member_cell(tables, tape, group, name, *value, link, first_element);
  }
  if (group.parent && field == 1) return group.parent_id;
  return {};
}

void flatten_group_element(RecordTables& tables, const DocumentTape& tape,
                           const ArrayGroup& group, LabelTable& table, const TapeNode& element,
                           bool first_element) {
  const TapeParentLink link{table.label, element_id(tables, tape, table, element)};
  std::vector<std::string_view>& pending = tables.pending();
  const std::size_t start = pending.size();
  for (std::size_t i = 0; i < group.fields.size(); ++i) {
    // A repeated column repeats its cell; its member is not flattened a second time.
    const std::string_view cell =
        group.first_same[i] != i
            ? pending[start + group.first_same[i]]
            : group_cell(tables, tape, group, element, i, link, first_element);
    pending.push_back(cell);
  }
  tables.finish_record(table, start);
  // Arrays of objects that are not columns (members the first element lacked).
  for (const TapeMember& member : tape.members(element)) {
    const TapeNode& value = tape.node(member.value);
    if (tape.is_object_array(value) && !group.field_named.contains(member.key())) {
      flatten_items(tables, tape, member.key(), value, link);
    }
  }
}

}  // namespace

DslType member_type(const DocumentTape& tape, std::string_view key, const TapeNode& value) {
  switch (value.kind) {
    case TapeKind::Int:
    case TapeKind::Uint:
      return dsl::Int{};
    case TapeKind::Double:
      return dsl::Float{};
    case TapeKind::ObjectNode:
      return dsl::Reference{std::string(key), "ID"};
    case TapeKind::ArrayNode:
      if (tape.is_object_array(value)) return dsl::Reference{std::string(key), "ID"};
      return dsl::Str{};
    default:
      return dsl::Str{};
  }
}

std::string_view cell_of(RecordTables& tables, const DocumentTape& tape, const TapeNode& value) {
  switch (value.kind) {
    case TapeKind::Null:
      return "null";
    case TapeKind::False:
      return "false";
    case TapeKind::True:
      return "true";
    case TapeKind::Int:
      return integer_cell(tables.arena(), value.int_value);
    case TapeKind::Uint:
      return integer_cell(tables.arena(), value.uint_value);
    case TapeKind::String:
      return value.string();
    default:
      break;
  }
  // Doubles and arrays or objects as compact JSON, through the JSON writer's own rules.
  std::string& text = tables.scratch();
  text.clear();
  append_tape_json(text, tape, value);
  return tables.arena().copy(text);
}

std::string_view flatten_items(RecordTables& tables, const DocumentTape& tape,
                               std::string_view label, const TapeNode& items,
                               std::optional<TapeParentLink> parent) {
  std::string_view first_id;
  bool first = true;
  LabelTable& table = tables.table(label);
  for (NodeIndex index : tape.items(items)) {
    const TapeNode& item = tape.node(index);
    if (!item.is_object()) continue;
    const std::string_view id = flatten_object_into(tables, tape, table, item, parent);
    if (first) first_id = id;
    first = false;
  }
  return first_id;
}

std::string_view flatten_object(RecordTables& tables, const DocumentTape& tape,
                                std::string_view label, const TapeNode& object,
                                std::optional<TapeParentLink> parent) {
  return flatten_object_into(tables, tape, tables.table(label), object, parent);
}

namespace {

std::string_view flatten_object_into(RecordTables& tables, const DocumentTape& tape,
                                     LabelTable& table, const TapeNode& object,
                                     std::optional<TapeParentLink> parent) {
  const std::string_view id = tables.take_id(table);
  // Only the first object of a label to finish its walk stores the schema: once the label
  // has one, the fields are not inferred again for every object.
  const bool infer_fields = !table.has_schema;
  std::vector<SchemaField> fields;
  if (infer_fields) fields.push_back({"ID", dsl::Int{}});
  std::vector<std::string_view>& pending = tables.pending();
  const std::size_t start = pending.size();
  pending.push_back(id);
  if (parent) {
    if (infer_fields) fields.push_back({link_field_name(parent->label), dsl::Int{}});
    pending.push_back(parent->id);
  }
  // Cells of arrays of objects, by place in the record; they get their first item's ID once
  // the items are flattened, after this record is stored.
  std::vector<std::size_t> array_cells;
  for (const TapeMember& member : tape.members(object)) {
    const std::string_view key = member.key();
    if (key == "ID") continue;
    const TapeNode& value = tape.node(member.value);
    if (infer_fields) fields.push_back({std::string(key), member_type(tape, key, value)});
    if (value.is_object()) {
      const std::string_view child = flatten_object(tables, tape, key, value, {});
      pending.push_back(child);
    } else if (tape.is_object_array(value)) {
      array_cells.push_back(pending.size() - start);
      pending.emplace_back();
    } else {
      pending.push_back(cell_of(tables, tape, value));
    }
  }
  if (infer_fields) tables.store_schema(table, std::move(fields));
  const RecordRef record = tables.finish_record(table, start, !array_cells.empty());
  // Items are flattened after the record is stored, so their labels come after this one.
  std::size_t next_array_cell = 0;
  for (const TapeMember& member : tape.members(object)) {
    const TapeNode& value = tape.node(member.value);
    if (!tape.is_object_array(value)) continue;
    const std::string_view first_id =
        flatten_items(tables, tape, member.key(), value, TapeParentLink{table.label, id});
    // The items may have stored records of this label meanwhile; the reference still holds.
    if (member.key() != "ID") {
      tables.set_cell(table, record, array_cells[next_array_cell++], first_id);
    }
  }
  return id;
}

}  // namespace

void note_siblings(RecordTables& tables, const DocumentTape& tape, const TapeNode& document) {
  tables.siblings.clear();
  for (const TapeMember& member : tape.members(document)) {
    const TapeNode& value = tape.node(member.value);
    if (value.is_container()) continue;
    tables.siblings.push_back(
        {member.key(), member_type(tape, member.key(), value), cell_of(tables, tape, value)});
  }
}

void flatten_array_group(RecordTables& tables, const DocumentTape& tape,
                         std::string_view group_key, const TapeNode& container,
                         std::string_view key) {
  const TapeNode* held = tape.find(container, key);
  if (!held || !tape.is_object_array(*held)) return;
  ArrayGroup group;
  LabelTable* table = nullptr;
  // Items are read one at a time: those of a deferred array each replace the one before.
  for (std::size_t i = 0; i < held->size; ++i) {
    const auto [item_tape, element] = tape.item(*held, i);
    if (element == nullptr) return;
    if (i == 0) {
      store_parent_record(tables, group_key, group);
      infer_group_fields(tables, *item_tape, *element, group);
      table = &tables.table(key);
      tables.store_schema(*table, group.fields);
    }
    if (element->is_object()) {
      flatten_group_element(tables, *item_tape, group, *table, *element, i == 0);
    }
  }
}

}  // namespace tarvik::json
