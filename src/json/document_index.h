#pragma once
// What messages_to_document knows about a message list before it writes anything: each
// label's schema and records, and indexes that answer "the first record whose first value
// is v" and "the child records that point at parent id v" without scanning.
//
// Everything here points into the messages, which must outlive the index.
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/message.h"

namespace tarvik::json {

// Records of one label keyed by the value in one column, each list in record order.
using RecordsByValue = std::unordered_map<std::string_view, std::vector<const Record*>>;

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
  std::vector<const Record*> records;   // of every Data message with this label, in order
  // The first record (in record order) for each first value; records without values are absent.
  std::unordered_map<std::string_view, const Record*> first_by_id;
  // Records keyed by their value in a link column, one map per column used as a link.
  std::unordered_map<std::size_t, RecordsByValue> by_column;
  // The distinct child data sets of this label that have records and a link column.
  std::vector<ChildLink> children;
};

struct DocumentIndex {
  std::unordered_map<std::string_view, LabelEntry> labels;
  std::vector<const FunctionDef*> functions;  // every Functions message, in order
  const CallBlock* last_call = nullptr;
  const ResultBlock* last_result = nullptr;
  bool has_schemas = false;
  std::unordered_set<std::string_view> referenced_labels;  // named by some Reference column

  const LabelEntry* find(std::string_view label) const;
};

// Builds the whole index in one pass over the messages plus one over the final schemas.
DocumentIndex build_document_index(const std::vector<AgentMessage>& messages);

}  // namespace tarvik::json
