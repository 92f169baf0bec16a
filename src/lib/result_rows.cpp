#include "lib/result_rows.h"

#include <limits>

#include "lib/python_calls.h"

namespace tarvik::py {
namespace {

const DslType& type_of(const SchemaField& field) noexcept { return field.field_type; }
const DslType& type_of(const FunctionParam& param) noexcept { return param.param_type; }

void raise_schema_not_found(const std::string& label) {
  PyRef message = str_from("Schema " + label + " not found");
  if (message) PyErr_SetObject(PyExc_ValueError, message.get());
}

}  // namespace

bool RecordTable::take_id(const std::string& label, std::int32_t& id) {
  auto& next = next_ids_.try_emplace(label, 1).first->second;
  if (next == std::numeric_limits<std::int32_t>::max()) {
    PyErr_Format(PyExc_OverflowError, "too many records of one schema");
    return false;
  }
  id = next++;
  return true;
}

void RecordTable::add(const std::string& label, Record record) {
  const auto [at, inserted] = entry_index_.try_emplace(label, entries_.size());
  if (inserted) entries_.emplace_back(label, std::vector<Record>{});
  entries_[at->second].second.push_back(std::move(record));
}

std::optional<std::vector<Record>> RowBuilder::rows(PyObject* value,
                                                    const std::vector<FunctionParam>& outputs) {
  const std::span<const FunctionParam> fields(outputs);
  std::vector<Record> rows;
  if (!PyList_Check(value)) {
    auto only = row(value, fields);
    if (!only) return std::nullopt;
    rows.push_back(std::move(*only));
    return rows;
  }
  // The size is read on every turn: str() of an element runs Python code that may change the list.
  for (Py_ssize_t i = 0; i < PyList_Size(value); ++i) {
    PyRef element = PyRef::steal(PyList_GetItemRef(value, i));
    if (!element) return std::nullopt;
    auto next = row(element.get(), fields);
    if (!next) return std::nullopt;
    rows.push_back(std::move(*next));
  }
  return rows;
}

template <class Field>
std::optional<Record> RowBuilder::row(PyObject* value, std::span<const Field> fields) {
  Record record;
  if (PyDict_Check(value)) {
    for (const Field& field : fields) {
      PyRef key = str_from(field.name);
      if (!key) return std::nullopt;
      PyObject* item = nullptr;
      const int found = PyDict_GetItemRef(value, key.get(), &item);
      PyRef held = PyRef::steal(item);
      if (found < 0) return std::nullopt;
      if (found == 0) {
        record.emplace_back();
        continue;
      }
      auto text = cell(held.get(), type_of(field));
      if (!text) return std::nullopt;
      record.push_back(std::move(*text));
    }
    return record;
  }
  // A None row, and a value with no column to hold it, give only empty cells.
  if (value == Py_None || fields.empty()) return Record(fields.size());
  auto first = cell(value, type_of(fields.front()));
  if (!first) return std::nullopt;
  record.push_back(std::move(*first));
  record.resize(fields.size());
  return record;
}

std::optional<std::string> RowBuilder::cell(PyObject* value, const DslType& type) {
  if (value == Py_None) return std::string();  // absent: no text, and no record for a reference
  if (const auto* reference = std::get_if<dsl::Reference>(&type)) {
    return reference_cell(value, reference->label);
  }
  return text_cell(value);
}

// The ID is taken before the nested values are converted, so a record nested in another of the
// same schema has the higher ID but is completed, and listed, first.
std::optional<std::string> RowBuilder::reference_cell(PyObject* value, const std::string& label) {
  std::int32_t id = 0;
  if (!records_.take_id(label, id)) return std::nullopt;
  const SchemaBlock* schema = find_schema(label);
  if (schema == nullptr) {
    raise_schema_not_found(label);
    return std::nullopt;
  }
  // The first field is the ID column; the value fills the others. A value that nests without end
  // (a dict that holds itself) stops with RecursionError.
  std::span<const SchemaField> fields(schema->fields);
  if (!enter_nesting(depth_, " while flattening a nested value")) return std::nullopt;
  auto rest = row(value, fields.empty() ? fields : fields.subspan(1));
  leave_nesting(depth_);
  if (!rest) return std::nullopt;

  Record record{std::to_string(id)};
  record.insert(record.end(), std::make_move_iterator(rest->begin()),
                std::make_move_iterator(rest->end()));
  records_.add(label, std::move(record));
  return std::to_string(id);
}

// The declared type is not checked: dicts and lists are JSON, everything else is str(value).
std::optional<std::string> RowBuilder::text_cell(PyObject* value) {
  if (PyDict_Check(value) || PyList_Check(value)) {
    if (!json_) {
      json_ = import_module("json");
      if (!json_) return std::nullopt;
    }
    PyRef text = call_method_with(json_.get(), "dumps", value);
    if (!text) return std::nullopt;
    return text_of(text.get(), "the result of json.dumps()");
  }
  PyRef text = PyRef::steal(PyObject_Str(value));
  if (!text) return std::nullopt;
  return utf8_of(text.get());
}

const SchemaBlock* RowBuilder::find_schema(const std::string& label) const noexcept {
  for (const SchemaBlock& schema : schemas_) {
    if (schema.label == label) return &schema;
  }
  return nullptr;
}

}  // namespace tarvik::py
