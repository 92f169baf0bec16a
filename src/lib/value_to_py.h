#pragma once
// A document JSON value as plain Python values: dict (members in the value's key order), list,
// str, int, float, bool and None.
#include "json/value.h"
#include "lib/py_ref.h"

namespace tarvik::py {

// A new reference, or null with the Python error set (out of memory, or RecursionError for a
// value nested deeper than the interpreter's recursion limit allows).
PyRef value_to_py(const json::Value& value);

}  // namespace tarvik::py
