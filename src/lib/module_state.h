#pragma once
// What the module object keeps for its functions: the interpreter it belongs to, the
// internal-fault exception type, the abstract base classes used to recognise mappings and
// sequences, and every constant key and variant name as an interned str made once.
#include <array>
#include <cstdint>
#include <string_view>

#include "lib/py_ref.h"

namespace tarvik::py {

// Every fixed name the conversions put into or look up in Python objects.
enum class Name {
  // Message kinds, in the order of the kinds.
  Schema, Data, Functions, Call, Result,
  // Field keys.
  id, label, fields, name, field_type, schema_label, records, functions, description, inputs,
  outputs, param_type, required, function_name, arguments, output_schema, status, error_message,
  // Column types, then result statuses.
  Int, Str, Float, Any, Reference, Success, Error,
  kCount
};

inline constexpr std::size_t kNameCount = static_cast<std::size_t>(Name::kCount);

// The text of each name, in the order of the enumeration.
inline constexpr std::array<std::string_view, kNameCount> kNameTexts = {
    "Schema", "Data", "Functions", "Call", "Result",
    "id", "label", "fields", "name", "field_type", "schema_label", "records", "functions",
    "description", "inputs", "outputs", "param_type", "required", "function_name", "arguments",
    "output_schema", "status", "error_message",
    "Int", "Str", "Float", "Any", "Reference", "Success", "Error"};

struct ModuleState {
  std::int64_t interpreter_id = -1;
  PyObject* internal_error = nullptr;  // derives directly from BaseException
  PyObject* mapping_abc = nullptr;     // collections.abc.Mapping
  PyObject* sequence_abc = nullptr;    // collections.abc.Sequence
  std::array<PyObject*, kNameCount> names{};

  // Borrowed: the state keeps it alive as long as the module.
  PyObject* name(Name n) const noexcept { return names[static_cast<std::size_t>(n)]; }
};

// The state inside `module`, which must be the tarvik module object.
ModuleState& state_of(PyObject* module) noexcept;

// Fills a zeroed state; false with the Python error set when something could not be made.
bool init_state(ModuleState& state, PyObject* module) noexcept;

int traverse_state(ModuleState& state, visitproc visit, void* arg) noexcept;
void clear_state(ModuleState& state) noexcept;

}  // namespace tarvik::py
