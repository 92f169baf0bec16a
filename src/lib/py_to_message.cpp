#include "lib/py_to_message.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "lib/py_objects.h"
#include "writer/writer.h"

namespace tarvik::py {
namespace {

// Every reader below has the shape bool(const ModuleState&, PyObject*, T& out): true with
// `out` filled, or false with the Python error set.

constexpr const char* kKindVariants =
    "expected one of `Schema`, `Data`, `Functions`, `Call`, `Result`";
constexpr const char* kTypeVariants = "expected one of `Int`, `Str`, `Float`, `Any`, `Reference`";
constexpr const char* kStatusVariants = "expected `Success` or `Error`";

// ---- scalars ----

// The text of a str, valid while `obj` lives. The exact type is tested first: the general
// test is a call under the limited API.
std::optional<std::string_view> string_view_of(PyObject* obj) {
  if (!PyUnicode_CheckExact(obj) && !PyUnicode_Check(obj)) {
    fail_unexpected_type(obj, "str");
    return std::nullopt;
  }
  return utf8_view(obj);
}

// The text of a str, valid while `obj` lives.
bool read_text(const ModuleState&, PyObject* obj, std::string_view& out) {
  auto text = string_view_of(obj);
  if (!text) return false;
  out = *text;
  return true;
}

bool read_string(const ModuleState& state, PyObject* obj, std::string& out) {
  std::string_view text;
  if (!read_text(state, obj, text)) return false;
  out.assign(text);
  return true;
}

bool read_optional_string(const ModuleState& state, PyObject* obj,
                          std::optional<std::string>& out) {
  if (obj == Py_None) {
    out.reset();
    return true;
  }
  if (!PyUnicode_Check(obj)) return fail_unexpected_type(obj, "str or None");
  return read_string(state, obj, out.emplace());
}

// A bool is an int to Python, but never a sensible id.
bool read_id(const ModuleState&, PyObject* obj, std::int32_t& out) {
  if (!PyLong_Check(obj) || PyBool_Check(obj)) return fail_unexpected_type(obj, "int");
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(obj, &overflow);
  if (value == -1 && PyErr_Occurred()) return false;
  if (overflow != 0 || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    PyErr_Format(PyExc_ValueError, "id out of range: %S is not a signed 32-bit integer", obj);
    return false;
  }
  out = static_cast<std::int32_t>(value);
  return true;
}

// Any object's truth value, as Python's `bool(obj)` gives it.
bool read_flag(const ModuleState&, PyObject* obj, bool& out) {
  const int truth = PyObject_IsTrue(obj);
  if (truth < 0) return false;
  out = truth == 1;
  return true;
}

// ---- lists and pairs ----

// Calls visit(item) for each item of a list: any sequence, or a set.
template <class Visit>
bool read_items(const ModuleState& state, PyObject* obj, Visit&& visit) {
  if (!is_set(obj)) {
    const int sequence = is_sequence(state, obj);
    if (sequence < 0) return false;
    if (sequence == 0) return fail_unexpected_type(obj, "a sequence");
  }
  return for_each_item(obj, visit);
}

template <class T, class Read>
bool read_list(const ModuleState& state, PyObject* obj, std::vector<T>& out, Read read) {
  out.clear();
  // Sized up front for the usual short lists; a long one may still fail on an early item, so
  // it does not get all its room before it is read.
  constexpr Py_ssize_t kReservedAtMost = 1024;
  if (PyList_CheckExact(obj)) {
    out.reserve(static_cast<std::size_t>(std::min(PyList_Size(obj), kReservedAtMost)));
  }
  return read_items(state, obj, [&](PyObject* item) {
    T value{};
    if (!read(state, item, value)) return false;
    out.push_back(std::move(value));
    return true;
  });
}

// An argument or a reference payload: a sequence of exactly two str.
bool read_pair(const ModuleState& state, PyObject* obj, std::pair<std::string, std::string>& out) {
  const int sequence = is_sequence(state, obj);
  if (sequence < 0) return false;
  if (sequence == 0) return fail_unexpected_type(obj, "a sequence of length 2");
  const Py_ssize_t size = PyObject_Size(obj);
  if (size < 0) return false;
  if (size != 2) {
    PyErr_Format(PyExc_ValueError, "expected sequence of length 2, got %zd", size);
    return false;
  }
  PyRef first = PyRef::steal(PySequence_GetItem(obj, 0));
  if (!first || !read_string(state, first.get(), out.first)) return false;
  PyRef second = PyRef::steal(PySequence_GetItem(obj, 1));
  return second && read_string(state, second.get(), out.second);
}

bool read_record(const ModuleState& state, PyObject* obj, Record& out) {
  return read_list(state, obj, out, read_string);
}

// ---- mappings ----

// Every key of a mapping other than a dict is checked to be a str.
bool check_str_keys(PyObject* mapping) {
  return for_each_entry(mapping, [](PyObject* key, PyObject*) {
    return PyUnicode_CheckExact(key) || PyUnicode_Check(key) ||
           fail_value("dict keys must have type str");
  });
}

// 1 with `out` set, 0 when the key is absent, -1 with the Python error set.
int lookup(PyObject* mapping, PyObject* key, PyRef& out) {
  PyObject* raw = nullptr;
  const int found = PyDict_CheckExact(mapping) ? PyDict_GetItemRef(mapping, key, &raw)
                                              : PyMapping_GetOptionalItem(mapping, key, &raw);
  out = PyRef::steal(raw);
  return found;
}

// The members of a block, field, definition or parameter: a mapping whose keys are all str,
// and the value of each of `keys` in it, null where absent. A dict is walked once, its keys
// checked and the wanted ones picked by identity: they are mostly the module's own name
// objects (from parse) or interned literals. A wanted key not met that way is looked up.
template <std::size_t N>
class Members {
 public:
  Members(const ModuleState& state, const Name (&keys)[N]) : state_(state) {
    std::copy(std::begin(keys), std::end(keys), keys_.begin());
  }

  // False with the Python error set when `obj` is not such a mapping.
  bool open(PyObject* obj) {
    const int mapping = is_mapping(state_, obj);
    if (mapping < 0) return false;
    if (mapping == 0) return fail_unexpected_type(obj, "a mapping");
    if (PyDict_CheckExact(obj)) {
      if (!pick_by_identity(obj)) return false;
    } else if (!check_str_keys(obj)) {
      return false;
    }
    for (std::size_t i = 0; i < N; ++i) {
      if (!values_[i] && lookup(obj, state_.name(keys_[i]), values_[i]) < 0) return false;
    }
    return true;
  }

  // The value of the required member `key`, or null with the Python error set.
  PyObject* required(Name key) const {
    PyObject* value = values_[index_of(key)].get();
    if (value == nullptr) PyErr_Format(PyExc_ValueError, "missing field `%U`", state_.name(key));
    return value;
  }

  // read(state, value, out) on the required member `key`.
  template <class T, class Read>
  bool read(Name key, T& out, Read read_value) const {
    PyObject* value = required(key);
    return value != nullptr && read_value(state_, value, out);
  }

  // `schema_label` and `error_message`: a missing key means absent, like None.
  bool read_optional(Name key, std::optional<std::string>& out) const {
    PyObject* value = values_[index_of(key)].get();
    if (value == nullptr) {
      out.reset();
      return true;
    }
    return read_optional_string(state_, value, out);
  }

 private:
  std::size_t index_of(Name key) const noexcept {
    return static_cast<std::size_t>(std::find(keys_.begin(), keys_.end(), key) - keys_.begin());
  }

  // Looking at a dict's keys runs no Python code; the values picked are owned, since reading
  // them may.
  bool pick_by_identity(PyObject* dict) {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(dict, &position, &key, &value)) {
      if (!PyUnicode_CheckExact(key) && !PyUnicode_Check(key)) {
        return fail_value("dict keys must have type str");
      }
      for (std::size_t i = 0; i < N; ++i) {
        if (key == state_.name(keys_[i])) values_[i] = PyRef::borrow(value);
      }
    }
    return true;
  }

  const ModuleState& state_;
  std::array<Name, N> keys_{};
  std::array<PyRef, N> values_;
};

// ---- tagged unions: kinds, column types, statuses ----

bool names_equal(const ModuleState& state, PyObject* text, Name name) {
  PyObject* expected = state.name(name);
  return text == expected || PyUnicode_Compare(text, expected) == 0;
}

// The first of `candidates` that `text` (a str) spells. Texts that come from parse are the
// module's own name objects, found by identity before any text is compared.
template <std::size_t N>
std::optional<Name> match_name(const ModuleState& state, PyObject* text,
                               const Name (&candidates)[N]) {
  for (Name candidate : candidates) {
    if (text == state.name(candidate)) return candidate;
  }
  for (Name candidate : candidates) {
    if (names_equal(state, text, candidate)) return candidate;
  }
  return std::nullopt;
}

bool fail_unknown_variant(PyObject* text, const char* expected) {
  PyErr_Format(PyExc_ValueError, "unknown variant `%U`, %s", text, expected);
  return false;
}

bool fail_not_enum() { return fail_value("expected either a str or dict for enum"); }

// The one entry of a tagged-union mapping, its key checked to be a str; false with the error
// set.
bool single_entry(PyObject* mapping, PyRef& key, PyRef& value) {
  const Py_ssize_t size =
      PyDict_CheckExact(mapping) ? PyDict_Size(mapping) : PyObject_Size(mapping);
  if (size < 0) return false;
  if (size == 1) {
    for_each_entry(mapping, [&](PyObject* k, PyObject* v) {
      key = PyRef::borrow(k);
      value = PyRef::borrow(v);
      return false;  // the first entry is all we need
    });
    if (PyErr_Occurred()) return false;
  }
  if (!key) return fail_value("expected tagged enum dict to have exactly 1 key");
  if (!PyUnicode_Check(key.get())) return fail_value("dict keys must have type str");
  return true;
}

// What a tagged-union value is: a bare name, a one-key mapping, or something else.
enum class EnumShape { Name, Mapping, Other, Failed };

EnumShape enum_shape(const ModuleState& state, PyObject* obj) {
  if (PyUnicode_Check(obj)) return EnumShape::Name;
  const int mapping = is_mapping(state, obj);
  if (mapping < 0) return EnumShape::Failed;
  return mapping == 1 ? EnumShape::Mapping : EnumShape::Other;
}

constexpr Name kScalarTypes[] = {Name::Int, Name::Str, Name::Float, Name::Any};
constexpr Name kStatuses[] = {Name::Success, Name::Error};
constexpr Name kKinds[] = {Name::Schema, Name::Data, Name::Functions, Name::Call, Name::Result};

DslType scalar_type(Name name) {
  switch (name) {
    case Name::Int: return dsl::Int{};
    case Name::Str: return dsl::Str{};
    case Name::Float: return dsl::Float{};
    default: return dsl::Any{};
  }
}

bool read_reference(const ModuleState& state, PyObject* payload, DslType& out) {
  std::pair<std::string, std::string> names;
  if (!read_pair(state, payload, names)) return false;
  out = dsl::Reference{std::move(names.first), std::move(names.second)};
  return true;
}

bool read_type_name(const ModuleState& state, PyObject* text, DslType& out) {
  if (auto scalar = match_name(state, text, kScalarTypes)) {
    out = scalar_type(*scalar);
    return true;
  }
  if (names_equal(state, text, Name::Reference)) {
    return fail_value("invalid type: unit variant, expected tuple variant");
  }
  return fail_unknown_variant(text, kTypeVariants);
}

// {"Int": anything} is Int; {"Reference": (label, field)} a reference.
bool read_type_mapping(const ModuleState& state, PyObject* mapping, DslType& out) {
  PyRef key;
  PyRef payload;
  if (!single_entry(mapping, key, payload)) return false;
  if (auto scalar = match_name(state, key.get(), kScalarTypes)) {
    out = scalar_type(*scalar);
    return true;
  }
  if (names_equal(state, key.get(), Name::Reference)) {
    return read_reference(state, payload.get(), out);
  }
  return fail_unknown_variant(key.get(), kTypeVariants);
}

bool read_type(const ModuleState& state, PyObject* obj, DslType& out) {
  switch (enum_shape(state, obj)) {
    case EnumShape::Name: return read_type_name(state, obj, out);
    case EnumShape::Mapping: return read_type_mapping(state, obj, out);
    case EnumShape::Other: return fail_not_enum();
    case EnumShape::Failed: return false;
  }
  return false;
}

// "Success" or {"Success": anything}; likewise "Error".
bool read_status(const ModuleState& state, PyObject* obj, ResultStatus& out) {
  PyRef name;
  PyRef payload;  // of {"Success": anything}: never looked at
  switch (enum_shape(state, obj)) {
    case EnumShape::Name: name = PyRef::borrow(obj); break;
    case EnumShape::Mapping:
      if (!single_entry(obj, name, payload)) return false;
      break;
    case EnumShape::Other: return fail_not_enum();
    case EnumShape::Failed: return false;
  }
  auto status = match_name(state, name.get(), kStatuses);
  if (!status) return fail_unknown_variant(name.get(), kStatusVariants);
  out = *status == Name::Error ? ResultStatus::Error : ResultStatus::Success;
  return true;
}

// ---- blocks ----

bool read_schema_field(const ModuleState& state, PyObject* obj, SchemaField& out) {
  Members members(state, {Name::name, Name::field_type});
  return members.open(obj) && members.read(Name::name, out.name, read_string) &&
         members.read(Name::field_type, out.field_type, read_type);
}

bool read_param(const ModuleState& state, PyObject* obj, FunctionParam& out) {
  Members members(state, {Name::name, Name::param_type, Name::required});
  return members.open(obj) && members.read(Name::name, out.name, read_string) &&
         members.read(Name::param_type, out.param_type, read_type) &&
         members.read(Name::required, out.required, read_flag);
}

bool read_params(const ModuleState& state, PyObject* obj, std::vector<FunctionParam>& out) {
  return read_list(state, obj, out, read_param);
}

bool read_records(const ModuleState& state, PyObject* obj, std::vector<Record>& out) {
  return read_list(state, obj, out, read_record);
}

bool read_function(const ModuleState& state, PyObject* obj, FunctionDef& out) {
  Members members(state, {Name::name, Name::description, Name::inputs, Name::outputs});
  return members.open(obj) && members.read(Name::name, out.name, read_string) &&
         members.read(Name::description, out.description, read_string) &&
         members.read(Name::inputs, out.inputs, read_params) &&
         members.read(Name::outputs, out.outputs, read_params);
}

bool read_schema_block(const ModuleState& state, PyObject* obj, SchemaBlock& out) {
  Members members(state, {Name::id, Name::label, Name::fields});
  return members.open(obj) && members.read(Name::id, out.id, read_id) &&
         members.read(Name::label, out.label, read_string) &&
         members.read(Name::fields, out.fields,
                      [](const ModuleState& s, PyObject* o, std::vector<SchemaField>& fields) {
                        return read_list(s, o, fields, read_schema_field);
                      });
}

bool read_data_block(const ModuleState& state, PyObject* obj, DataBlock& out) {
  Members members(state, {Name::schema_label, Name::records});
  return members.open(obj) && members.read_optional(Name::schema_label, out.schema_label) &&
         members.read(Name::records, out.records, read_records);
}

bool read_functions_block(const ModuleState& state, PyObject* obj, FunctionsBlock& out) {
  Members members(state, {Name::functions});
  return members.open(obj) &&
         members.read(Name::functions, out.functions,
                      [](const ModuleState& s, PyObject* o, std::vector<FunctionDef>& functions) {
                        return read_list(s, o, functions, read_function);
                      });
}

bool read_call_block(const ModuleState& state, PyObject* obj, CallBlock& out) {
  Members members(state, {Name::function_name, Name::arguments});
  return members.open(obj) && members.read(Name::function_name, out.function_name, read_string) &&
         members.read(Name::arguments, out.arguments,
                      [](const ModuleState& s, PyObject* o, auto& arguments) {
                        return read_list(s, o, arguments, read_pair);
                      });
}

bool read_result_block(const ModuleState& state, PyObject* obj, ResultBlock& out) {
  Members members(state,
                  {Name::output_schema, Name::records, Name::status, Name::error_message});
  return members.open(obj) && members.read(Name::output_schema, out.output_schema, read_params) &&
         members.read(Name::records, out.records, read_records) &&
         members.read(Name::status, out.status, read_status) &&
         members.read_optional(Name::error_message, out.error_message);
}

template <class Block, class Read>
std::optional<AgentMessage> read_block(const ModuleState& state, PyObject* obj, Read read) {
  Block block;
  if (!read(state, obj, block)) return std::nullopt;
  return AgentMessage(std::move(block));
}

std::optional<AgentMessage> read_kind(const ModuleState& state, Name kind, PyObject* block) {
  switch (kind) {
    case Name::Schema: return read_block<SchemaBlock>(state, block, read_schema_block);
    case Name::Data: return read_block<DataBlock>(state, block, read_data_block);
    case Name::Functions: return read_block<FunctionsBlock>(state, block, read_functions_block);
    case Name::Call: return read_block<CallBlock>(state, block, read_call_block);
    default: return read_block<ResultBlock>(state, block, read_result_block);
  }
}

// A bare kind name carries no block, so it is refused even when it names a kind.
std::optional<AgentMessage> refuse_bare_kind(const ModuleState& state, PyObject* text) {
  if (match_name(state, text, kKinds)) {
    fail_value("invalid type: unit variant, expected newtype variant");
  } else {
    fail_unknown_variant(text, kKindVariants);
  }
  return std::nullopt;
}

// The kind of a message mapping and its block (a new reference); nullopt with the error set.
std::optional<std::pair<Name, PyRef>> tagged_block(const ModuleState& state, PyObject* mapping) {
  PyRef key;
  PyRef block;
  if (!single_entry(mapping, key, block)) return std::nullopt;
  auto kind = match_name(state, key.get(), kKinds);
  if (!kind) {
    fail_unknown_variant(key.get(), kKindVariants);
    return std::nullopt;
  }
  return std::make_pair(*kind, std::move(block));
}

// ---- straight to notation text ----
//
// Data, call and result messages: the same checks in the same order as the readers above,
// each piece written as soon as it is checked. On a failure the text is dropped.

// The values of a list or tuple record, written as they are read. Reading them runs no
// Python code (only str objects are looked at), so the items may be borrowed.
//
// Each value's str object, and then its bytes, are mostly not in the cache: the next item
// is asked for ahead of its turn, so that its object is on the way while this one is copied.
template <class ItemAt>
bool write_values(PyObject* record, Py_ssize_t size, ItemAt item_at, RecordLine& line) {
  PyObject* next = size > 0 ? item_at(record, 0) : nullptr;
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = next;
    if (i + 1 < size) {
      next = item_at(record, i + 1);
      __builtin_prefetch(next);
    }
    Py_ssize_t length = 0;
    const char* data = nullptr;
    if (PyUnicode_CheckExact(item) || PyUnicode_Check(item)) {
      data = PyUnicode_AsUTF8AndSize(item, &length);
      if (data == nullptr) return false;
    } else {
      return fail_unexpected_type(item, "str");
    }
    line.add(std::string_view(data, static_cast<std::size_t>(length)));
  }
  return true;
}

// The values of one record as one line; a record that is not a list or tuple goes the
// general way.
bool write_record(const ModuleState& state, PyObject* record, TextBuffer& text) {
  RecordLine line(text);
  bool written = false;
  if (PyList_CheckExact(record)) {
    written = write_values(record, PyList_Size(record), PyList_GetItem, line);
  } else if (PyTuple_CheckExact(record)) {
    written = write_values(record, PyTuple_Size(record), PyTuple_GetItem, line);
  } else {
    written = read_items(state, record, [&](PyObject* item) {
      auto value = string_view_of(item);
      if (!value) return false;
      line.add(*value);
      return true;
    });
  }
  if (!written) return false;
  line.end();
  return true;
}

// Records are much alike: once the first is written, room for as many more of its length
// (and an eighth over) saves regrowing the text, and touching fresh memory, again and again.
bool write_records(const ModuleState& state, PyObject* records, TextBuffer& text) {
  const std::size_t start = text.size();
  const Py_ssize_t count = PyList_CheckExact(records) ? PyList_Size(records) : 0;
  bool first = true;
  auto write = [&](PyObject* record) {
    if (!write_record(state, record, text)) return false;
    if (first && count > 1) {
      const std::size_t line = text.size() - start;
      text.expect(line * static_cast<std::size_t>(count - 1) / 8 * 9);
    }
    first = false;
    return true;
  };
  if (!PyList_CheckExact(records)) return read_items(state, records, write);
  // As for_each_item: each record owned while it is written (writing one that is not a list
  // may run Python code).
  for (Py_ssize_t i = 0; i < PyList_Size(records); ++i) {
    PyRef record = PyRef::steal(PyList_GetItemRef(records, i));
    if (!record || !write(record.get())) return false;
  }
  return true;
}

// Calls write(value) with the value of the required member `key`.
template <std::size_t N, class Write>
bool write_member(const Members<N>& members, Name key, Write&& write) {
  PyObject* value = members.required(key);
  return value != nullptr && write(value);
}

bool write_data_block(const ModuleState& state, PyObject* obj, TextBuffer& text) {
  Members members(state, {Name::schema_label, Name::records});
  std::optional<std::string> label;  // checked, never written
  if (!members.open(obj) || !members.read_optional(Name::schema_label, label)) return false;
  append_data_header(text);
  return write_member(members, Name::records, [&](PyObject* records) {
    return write_records(state, records, text);
  });
}

// One argument line. A tuple or list of two items is read without running Python code, so
// its texts are used where they are; anything else is read as read_pair reads it.
bool write_argument(const ModuleState& state, PyObject* pair, TextBuffer& text) {
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  if (PyTuple_CheckExact(pair) && PyTuple_Size(pair) == 2) {
    key = PyTuple_GetItem(pair, 0);
    value = PyTuple_GetItem(pair, 1);
  } else if (PyList_CheckExact(pair) && PyList_Size(pair) == 2) {
    key = PyList_GetItem(pair, 0);
    value = PyList_GetItem(pair, 1);
  } else {
    std::pair<std::string, std::string> argument;
    if (!read_pair(state, pair, argument)) return false;
    append_argument(text, argument.first, argument.second);
    return true;
  }
  const auto key_text = string_view_of(key);
  if (!key_text) return false;
  const auto value_text = string_view_of(value);
  if (!value_text) return false;
  append_argument(text, *key_text, *value_text);
  return true;
}

bool write_call_block(const ModuleState& state, PyObject* obj, TextBuffer& text) {
  Members members(state, {Name::function_name, Name::arguments});
  std::string_view function_name;
  if (!members.open(obj) || !members.read(Name::function_name, function_name, read_text)) {
    return false;
  }
  append_call_header(text, function_name);
  return write_member(members, Name::arguments, [&](PyObject* arguments) {
    return read_items(state, arguments,
                      [&](PyObject* item) { return write_argument(state, item, text); });
  });
}

// "[RESULT]" and the column header, each column written as soon as it is read.
bool write_result_columns(const ModuleState& state, PyObject* columns, TextBuffer& text) {
  append_result_header_start(text);
  FunctionParam column;  // reused: one column at a time
  std::size_t index = 0;
  if (!read_items(state, columns, [&](PyObject* item) {
        if (!read_param(state, item, column)) return false;
        append_result_column(text, index++, column);
        return true;
      })) {
    return false;
  }
  append_result_header_end(text);
  return true;
}

bool write_result_block(const ModuleState& state, PyObject* obj, TextBuffer& text) {
  Members members(state,
                  {Name::output_schema, Name::records, Name::status, Name::error_message});
  if (!members.open(obj) || !write_member(members, Name::output_schema, [&](PyObject* columns) {
        return write_result_columns(state, columns, text);
      })) {
    return false;
  }
  if (!write_member(members, Name::records, [&](PyObject* records) {
        return write_records(state, records, text);
      })) {
    return false;
  }
  ResultStatus status = ResultStatus::Success;
  std::optional<std::string> error_message;
  if (!members.read(Name::status, status, read_status) ||
      !members.read_optional(Name::error_message, error_message)) {
    return false;
  }
  append_result_end(text, status, error_message);
  return true;
}

bool write_kind(const ModuleState& state, Name kind, PyObject* block, TextBuffer& text) {
  switch (kind) {
    case Name::Data: return write_data_block(state, block, text);
    case Name::Call: return write_call_block(state, block, text);
    case Name::Result: return write_result_block(state, block, text);
    default: {
      // Schemas and catalogues are small: through the model and the writer.
      std::optional<AgentMessage> message = read_kind(state, kind, block);
      if (!message) return false;
      text.put(write_message(*message));
      return true;
    }
  }
}

}  // namespace

bool notation_from_py(const ModuleState& state, PyObject* obj, TextBuffer& text) {
  switch (enum_shape(state, obj)) {
    case EnumShape::Name: refuse_bare_kind(state, obj); return false;
    case EnumShape::Mapping: {
      auto tagged = tagged_block(state, obj);
      return tagged && write_kind(state, tagged->first, tagged->second.get(), text);
    }
    case EnumShape::Other: return fail_not_enum();
    case EnumShape::Failed: return false;
  }
  return false;
}

}  // namespace tarvik::py
