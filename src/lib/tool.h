#pragma once
// The tool decorator and result serialisation. Each returns a new reference, or null with the
// Python error set; neither throws.
#include "lib/py_ref.h"

namespace tarvik::py {

// Describes `func` in the notation and stores the text in func.__tarvik__; returns func.
PyObject* tool(PyObject* func);

// One Result message (with the schemas and data of nested records before it) for `value`.
// `status` and `error` must be str or None, else TypeError naming the argument.
PyObject* serialize_result(PyObject* func, PyObject* value, PyObject* status, PyObject* error);

}  // namespace tarvik::py
