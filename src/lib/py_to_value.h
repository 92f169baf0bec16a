#pragma once
// A document given as Python values, turned into a JSON value.
#include <optional>

#include "json/value.h"
#include "lib/module_state.h"

namespace tarvik::py {

// At most this many lists, tuples, sets and mappings may be open at once, as in JSON text;
// a deeper (or cyclic) value is refused before it can exhaust the C stack.
inline constexpr int kMaxValueNesting = 127;

// None, bool, int (within 64 bits), finite float, str, any mapping with str keys (an object)
// and any sequence or set (an array). nullopt with ValueError for anything else, or with
// whatever Python code called on the way raised.
std::optional<json::Value> value_from_py(const ModuleState& state, PyObject* obj);

}  // namespace tarvik::py
