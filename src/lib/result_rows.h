#pragma once
// Python values as rows of text for a Result message, with nested objects of a class type flattened
// into records of that class's schema and linked by a generated ID.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lib/py_ref.h"
#include "model/message.h"

namespace tarvik::py {

// The records made for nested objects, per schema label. Labels come out in the order in which
// their first record was completed; a record is completed after the records nested inside it, so a
// referenced schema's records come before the records that refer to them.
class RecordTable {
 public:
  // The next ID for `label`, starting at 1; false with OverflowError set when the IDs run out.
  bool take_id(const std::string& label, std::int32_t& id);
  void add(const std::string& label, Record record);
  std::vector<std::pair<std::string, std::vector<Record>>>& entries() noexcept { return entries_; }

 private:
  std::map<std::string, std::int32_t, std::less<>> next_ids_;
  std::map<std::string, std::size_t, std::less<>> entry_index_;
  std::vector<std::pair<std::string, std::vector<Record>>> entries_;
};

// Turns values into rows. Every cell is text; None, a missing dict key and a missing column are
// the empty text. Failing steps return nullopt with the Python error set.
class RowBuilder {
 public:
  explicit RowBuilder(const std::vector<SchemaBlock>& schemas) noexcept : schemas_(schemas) {}

  // One row per element when `value` is a list, else one row for `value` itself.
  std::optional<std::vector<Record>> rows(PyObject* value,
                                         const std::vector<FunctionParam>& outputs);

  RecordTable& records() noexcept { return records_; }

 private:
  template <class Field>
  std::optional<Record> row(PyObject* value, std::span<const Field> fields);
  std::optional<std::string> cell(PyObject* value, const DslType& type);
  std::optional<std::string> reference_cell(PyObject* value, const std::string& label);
  std::optional<std::string> text_cell(PyObject* value);
  const SchemaBlock* find_schema(const std::string& label) const noexcept;

  const std::vector<SchemaBlock>& schemas_;
  RecordTable records_;
  PyRef json_;     // imported when a dict or list first needs json.dumps
  int depth_ = 0;  // of nested records
};

}  // namespace tarvik::py
