/*
 * Type tests on arbitrary objects and helpers that set ValueError for the converters; each check
 * answers 1, 0 or -1 with the error set.
 */
#include "lib/py_objects.h"

namespace tarvik::py {

int is_mapping(const ModuleState& state, PyObject* obj) noexcept {
  if (PyDict_Check(obj)) return 1;
  // Dicts skip the isinstance call; PyObject_IsInstance gives -1 on error, passed through
  // unchanged.
  return PyObject_IsInstance(obj, state.mapping_abc);
}

int is_sequence(const ModuleState& state, PyObject* obj) noexcept {
  if (PyList_Check(obj) || PyTuple_Check(obj)) return 1;
  // str and bytes are registered as collections.abc.Sequence, so they must answer 0 before the
  // isinstance test.
  if (PyUnicode_Check(obj) || PyObject_CheckBuffer(obj)) return 0;
  return PyObject_IsInstance(obj, state.sequence_abc);
}

bool fail_unexpected_type(PyObject* obj, const char* expected) noexcept {
  PyErr_Format(PyExc_ValueError, "unexpected type: %T object, expected %s", obj, expected);
  return false;
}

bool fail_value(const char* text) noexcept {
  PyErr_SetString(PyExc_ValueError, text);
  return false;
}

void raise_value_error(std::string_view text) noexcept {
  PyRef message = str_from(text);
  // When building the message fails, that error stays set instead of a ValueError.
  if (message) PyErr_SetObject(PyExc_ValueError, message.get());
}

}  // namespace tarvik::py
