#pragma once
// What messages_to_document knows about a message list before it writes anything: each
// label's schema and records, and indexes that answer "the first record whose first value
// is v" and "the child records that point at parent id v" without scanning.
//
// Everything here points into the parts (document_parts.h), which must outlive the index.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "json/document_parts.h"
#include "json/text_index.h"
#include "model/message.h"

namespace tarvik::json {

// Records of one label grouped by their value in one column, each group in record order.
class RecordsByValue {
 public:
  // Groups the records that have the column.
  RecordsByValue(const RecordList& records, std::size_t column);

  // The records whose value in the column is `value`; none when no record has it.
  std::span<const RecordView* const> find(std::string_view value) const noexcept;

 private:
  TextIndex groups_;                   // value -> group, numbered by first appearance
  std::vector<std::uint32_t> starts_;  // group g is members_[starts_[g], starts_[g + 1])
  std::vector<const RecordView*, LargePageAllocator<const RecordView*>> members_;
};

struct LabelEntry;

// A child data set of some parent label: its records link to a parent record by holding
// the parent's first value in their link column.
struct ChildLink {
  std::string_view label;
  const LabelEntry* entry = nullptr;
  const RecordsByValue* by_parent_id = nullptr;
};

struct LabelEntry {
  const SchemaBlock* schema = nullptr;  // the last schema with this label, if any
  bool has_records = false;             // a Data message named this label (maybe with no records)
  bool has_back_link = false;           // the schema has a field whose name begins with @
  // Of every Data message with this label, in order. Nesting tells records apart by their
  // address here, which stays fixed once the index is built.
  RecordList records;
  std::size_t expected_records = 0;  // how many records the Data messages hold in all
  // The first record (in record order) for each first value, as its place in `records`;
  // records without values are absent. Filled only for data sets that a Reference column or
  // a column of the last result refers to: no other record is looked up by its first value.
  TextIndex first_by_id;
  // Records grouped by their value in a link column, one grouping per column used as a link.
  std::unordered_map<std::size_t, RecordsByValue> by_column;

  // The first record whose first value is `value`, or null.
  const RecordView* first_record(std::string_view value) const noexcept {
    const std::optional<std::uint32_t> place = first_by_id.find(value);
    return place ? &records[*place] : nullptr;
  }
  // The distinct child data sets of this label that have records and a link column.
  std::vector<ChildLink> children;
  // The members a record of this label can show, in ascending order of their keys: each
  // field, and each child data set, which takes the place of a field of its name when the
  // record has children there. Empty when two fields share a name; members are then sorted
  // as they come.
  struct PlannedMember {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::string_view key;
    std::size_t field = kNone;  // index in the schema
    std::size_t child = kNone;  // index in `children`
  };
  std::vector<PlannedMember> member_plan;
  // Per field of the schema, the entry a Reference field points at; null for other fields
  // and for labels that have no entry.
  std::vector<const LabelEntry*> field_targets;
};

struct DocumentIndex {
  std::unordered_map<std::string_view, LabelEntry> labels;
  std::vector<const FunctionDef*> functions;  // every Functions message, in order
  const CallBlock* last_call = nullptr;
  const ResultParts* last_result = nullptr;
  bool has_schemas = false;
  std::unordered_set<std::string_view> referenced_labels;  // named by some Reference column

  const LabelEntry* find(std::string_view label) const;
};

// The data set a result column points at: its Reference label, else the label its @ name
// spells ("@Order.ID" points at Order); none for plain columns.
std::optional<std::string_view> referred_label(const FunctionParam& param);

// Builds the whole index in one pass over the parts plus one over the final schemas.
DocumentIndex build_document_index(const DocumentParts& parts);

}  // namespace tarvik::json
