#pragma once
// Notation text straight to the Python form of the messages it holds (what `parse` returns).
#include <string_view>

#include "lib/module_state.h"

namespace tarvik::py {

// A new list of message dicts, or null with the Python error set: ValueError with the
// reader's text at the first error in `text`.
PyRef notation_to_py(const ModuleState& state, std::string_view text);

}  // namespace tarvik::py
