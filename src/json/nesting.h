#pragma once
// Turns records into document objects, nesting the records they refer to and their child
// records, through a document builder (document_builder.h). Nesting stops at cycles and at
// kMaxNestingDepth records on one path: such a record is shown as its converted first value
// instead, so recursion stays bounded.
#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "json/cell_rules.h"
#include "json/document.h"
#include "json/document_builder.h"
#include "json/document_index.h"
#include "json/document_parts.h"
#include "model/message.h"

namespace tarvik::json {

// A top-level record or result row counts as the first record of its path.
inline constexpr std::size_t kMaxNestingDepth = 64;

template <class Out>
class RecordNester {
 public:
  using Node = typename Out::Node;

  RecordNester(const DocumentIndex& index, Out& out)
      : index_(index), out_(out), buffers_(kMaxNestingDepth + 2) {
    path_.reserve(kMaxNestingDepth);
  }

  // One record of data set `label`, starting a new path. Null when `label` has no schema.
  Node record_to_object(std::string_view label, const RecordView& values) {
    PathStep step(path_, &values);
    return object_of(index_.find(label), values);
  }

  // What a result row shows for a cell that refers to data set `label`: the first record
  // whose first value is `value`, nested, else the cell text converted.
  Node row_reference(std::string_view label, std::string_view value) {
    PathStep step(path_, nullptr);
    return referenced_cell(label, value);
  }

 private:
  // Pops the path entry pushed by its constructor, so every return path restores the path.
  class PathStep {
   public:
    PathStep(std::vector<const RecordView*>& path, const RecordView* record) : path_(path) {
      path_.push_back(record);
    }
    ~PathStep() { path_.pop_back(); }
    PathStep(const PathStep&) = delete;
    PathStep& operator=(const PathStep&) = delete;

   private:
    std::vector<const RecordView*>& path_;
  };

  static bool is_back_link(std::string_view field_name) noexcept {
    return !field_name.empty() && field_name.front() == '@';
  }

  bool on_path(const RecordView& record) const noexcept {
    return std::find(path_.begin(), path_.end(), &record) != path_.end();
  }

  // A record met again on its own path, or one that would sit too deep, is shown as the
  // value that pointed at it (its first value) instead of being nested once more.
  Node nested(const LabelEntry& entry, const RecordView& record) {
    if (on_path(record) || path_.size() >= kMaxNestingDepth) {
      return out_.text(record.front());
    }
    PathStep step(path_, &record);
    return object_of(&entry, record);
  }

  Node referenced_cell(std::string_view label, std::string_view value) {
    return referenced_cell(index_.find(label), value);
  }

  Node referenced_cell(const LabelEntry* entry, std::string_view value) {
    if (entry) {
      if (const RecordView* match = entry->first_record(value)) return nested(*entry, *match);
    }
    return out_.text(value);
  }

  Node object_of(const LabelEntry* entry, const RecordView& values) {
    if (!entry || !entry->schema) return out_.cell(Value(nullptr));
    std::vector<Member<Node>>& members = buffers_[path_.size()].members;
    members.clear();
    if (entry->member_plan.empty() && !entry->schema->fields.empty()) {
      add_fields_and_children(*entry, values, members);
      sort_members(members);
    } else {
      add_planned_members(*entry, values, members);
    }
    Node made = out_.object(members);
    members.clear();
    return made;
  }

  // The members of a record in key order, as planned: no sorting per record. A child data
  // set with records linked to this one stands in place of the field of its name.
  void add_planned_members(const LabelEntry& entry, const RecordView& values,
                           std::vector<Member<Node>>& members) {
    using Planned = LabelEntry::PlannedMember;
    for (const Planned& planned : entry.member_plan) {
      if (planned.child != Planned::kNone) {
        if (std::optional<Node> items = children_of(entry.children[planned.child], values)) {
          members.push_back({planned.key, std::move(*items)});
          continue;
        }
      }
      if (planned.field != Planned::kNone && planned.field < values.size()) {
        members.push_back({planned.key, field_value(entry, planned.field, values[planned.field])});
      }
    }
  }

  // The members of a record in field order, then its children (which replace fields of their
  // name once sorted): for schemas that name two fields alike.
  void add_fields_and_children(const LabelEntry& entry, const RecordView& values,
                               std::vector<Member<Node>>& members) {
    const std::vector<SchemaField>& fields = entry.schema->fields;
    const std::size_t width = std::min(fields.size(), values.size());
    for (std::size_t i = 0; i < width; ++i) {
      members.push_back({fields[i].name, field_value(entry, i, values[i])});
    }
    for (const ChildLink& child : entry.children) {
      if (std::optional<Node> items = children_of(child, values)) {
        members.push_back({child.label, std::move(*items)});
      }
    }
  }

  Node field_value(const LabelEntry& entry, std::size_t i, std::string_view value) {
    const SchemaField& field = entry.schema->fields[i];
    if (is_back_link(field.name)) return out_.text(value);
    if (std::holds_alternative<dsl::Reference>(field.field_type)) {
      return referenced_cell(entry.field_targets[i], value);
    }
    return out_.typed(field.field_type, value);
  }

  // The records of `child` linked to this record (whose first value is its id), nested; none
  // when there are none.
  std::optional<Node> children_of(const ChildLink& child, const RecordView& values) {
    const std::string_view id = values.empty() ? std::string_view() : values.front();
    const std::span<const RecordView* const> linked = child.by_parent_id->find(id);
    if (linked.empty()) return std::nullopt;
    std::vector<Node>& items = buffers_[path_.size()].items;
    items.clear();
    for (const RecordView* record : linked) items.push_back(nested(*child.entry, *record));
    Node made = out_.array(items);
    items.clear();
    return made;
  }

  // What object_of and children_of gather a record's members and children in: one pair per
  // depth of the path, made once (so that a deeper record never moves a shallower one's) and
  // kept from record to record, instead of new vectors for every record.
  struct Buffers {
    std::vector<Member<Node>> members;
    std::vector<Node> items;
  };

  const DocumentIndex& index_;
  Out& out_;
  std::vector<Buffers> buffers_;  // by path depth; the path never grows past kMaxNestingDepth + 1
  // The records being nested, outermost first; a result row stands as a null entry.
  std::vector<const RecordView*> path_;
};

}  // namespace tarvik::json
