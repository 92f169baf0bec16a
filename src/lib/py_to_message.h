#pragma once
// One message from its Python form (dicts or other mappings, sequences or sets for lists).
#include <optional>

#include "lib/module_state.h"
#include "model/message.h"

namespace tarvik::py {

// The message `obj` spells, or nullopt with the Python error set: ValueError with the
// converter's text for a malformed message, or whatever Python code called on the way raised.
std::optional<AgentMessage> message_from_py(const ModuleState& state, PyObject* obj);

}  // namespace tarvik::py
