/*
 * Thin wrappers over the Python C API that hand back new references inside a PyRef (stealing them)
 * or text as std::string, so callers test one empty result and find the Python error already set.
 * The nesting pair keeps a caller-owned depth counter in step with the interpreter's recursion
 * guard.
 */
#include "lib/python_calls.h"

namespace tarvik::py {

std::optional<std::string> utf8_of(PyObject* text) {
  Py_ssize_t size = 0;
  // Using the returned size rather than a NUL scan keeps any embedded NUL characters in the copied
  // text.
  const char* data = PyUnicode_AsUTF8AndSize(text, &size);
  if (data == nullptr) return std::nullopt;  // lone surrogates do not encode
  return std::string(data, static_cast<std::size_t>(size));
}

std::optional<std::string> text_of(PyObject* object, const char* what) {
  if (!PyUnicode_Check(object)) {
    PyErr_Format(PyExc_TypeError, "%s must be a str, not %T", what, object);
    return std::nullopt;
  }
  return utf8_of(object);
}

PyRef import_module(const char* name) noexcept {
  return PyRef::steal(PyImport_ImportModule(name));
}

PyRef attribute(PyObject* object, const char* name) noexcept {
  return PyRef::steal(PyObject_GetAttrString(object, name));
}

std::optional<PyRef> optional_attribute(PyObject* object, const char* name) noexcept {
  PyObject* value = nullptr;
  // A missing attribute returns 0 and leaves `value` null, so steal yields the null PyRef with no
  // error.
  if (PyObject_GetOptionalAttrString(object, name, &value) < 0) return std::nullopt;
  return PyRef::steal(value);
}

PyRef call_with(PyObject* callable, PyObject* argument) noexcept {
  return PyRef::steal(PyObject_CallFunctionObjArgs(callable, argument, nullptr));
}

PyRef call_method_with(PyObject* object, const char* name, PyObject* argument) noexcept {
  PyRef method = attribute(object, name);
  if (!method) return method;
  return call_with(method.get(), argument);
}

PyRef call_method(PyObject* object, const char* name) noexcept {
  PyRef method = attribute(object, name);
  if (!method) return method;
  return PyRef::steal(PyObject_CallNoArgs(method.get()));
}

bool clear_ordinary_error() noexcept {
  if (!PyErr_ExceptionMatches(PyExc_Exception)) return false;
  PyErr_Clear();
  return true;
}

bool enter_nesting(int& depth, const char* where) noexcept {
  // Our own limit is checked first, so it applies even when the interpreter's limit is higher.
  if (depth >= kMaxNesting) {
    PyErr_Format(PyExc_RecursionError, "maximum recursion depth exceeded%s", where);
    return false;
  }
  if (Py_EnterRecursiveCall(where) != 0) return false;
  // The depth is counted only after both guards pass, so leave_nesting must follow only a
  // successful enter_nesting.
  ++depth;
  return true;
}

void leave_nesting(int& depth) noexcept {
  --depth;
  Py_LeaveRecursiveCall();
}

}  // namespace tarvik::py
