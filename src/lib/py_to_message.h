#pragma once
// One message from its Python form (dicts or other mappings, sequences or sets for lists) to
// its notation text.
#include <optional>
#include <string>

#include "lib/module_state.h"
#include "model/message.h"

namespace tarvik::py {

// The notation text (what write_message gives) of the message `obj` spells, or nullopt with
// the Python error set: ValueError with the converter's text for a malformed message, or
// whatever Python code called on the way raised. Data, call and result messages go straight
// from the Python objects to their text, without the model.
std::optional<std::string> notation_from_py(const ModuleState& state, PyObject* obj);

}  // namespace tarvik::py
