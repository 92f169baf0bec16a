#pragma once
// Messages in their Python form: dicts with keys in field order, lists, and tuples for the
// two names of a reference type and for each call argument.
#include <vector>

#include "lib/module_state.h"
#include "model/message.h"

namespace tarvik::py {

// A new list of message dicts, or null with the Python error set (only when Python itself
// fails, for example out of memory).
PyRef messages_to_py(const ModuleState& state, const std::vector<AgentMessage>& messages);

PyRef message_to_py(const ModuleState& state, const AgentMessage& message);

}  // namespace tarvik::py
