#pragma once
// Turns records into JSON objects, nesting the records they refer to and their child
// records. Nesting stops at cycles and at kMaxNestingDepth records on one path: such a
// record is shown as its converted first value instead, so recursion stays bounded.
#include <cstddef>
#include <string_view>
#include <vector>

#include "json/document_index.h"
#include "json/value.h"
#include "model/message.h"

namespace tarvik::json {

// A top-level record or result row counts as the first record of its path.
inline constexpr std::size_t kMaxNestingDepth = 64;

class RecordNester {
 public:
  explicit RecordNester(const DocumentIndex& index) : index_(index) {
    path_.reserve(kMaxNestingDepth);
  }

  // One record of data set `label`, starting a new path. Null when `label` has no schema.
  Value record_to_object(std::string_view label, const Record& values);

  // What a result row shows for a cell that refers to data set `label`: the first record
  // whose first value is `value`, nested, else the cell text converted.
  Value row_reference(std::string_view label, std::string_view value);

 private:
  Value object_of(const LabelEntry* entry, const Record& values);
  Value nested(const LabelEntry& entry, const Record& record);
  Value referenced_cell(std::string_view label, std::string_view value);
  bool on_path(const Record& record) const noexcept;

  const DocumentIndex& index_;
  // The records being nested, outermost first; a result row stands as a null entry.
  std::vector<const Record*> path_;
};

}  // namespace tarvik::json
