#pragma once
// The four conversion functions of the module, after their arguments are bound. Each returns
// a new reference, or null with the Python error set.
#include "lib/module_state.h"

namespace tarvik::py {

PyObject* parse(const ModuleState& state, PyObject* input);
PyObject* serialize(const ModuleState& state, PyObject* input);
PyObject* to_json(const ModuleState& state, PyObject* input);
PyObject* from_json(const ModuleState& state, PyObject* input);

}  // namespace tarvik::py
