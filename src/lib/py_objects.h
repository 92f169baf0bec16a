#pragma once
// Small questions asked of arbitrary Python objects by the converters. Each returns a value
// and, where it can fail, reports failure with the Python error set.
#include <optional>
#include <string_view>

#include "lib/module_state.h"

namespace tarvik::py {

// The UTF-8 text of a str (subclasses included), valid while the object lives; nullopt with
// UnicodeEncodeError set for a lone surrogate. Inline: it is called for every value.
inline std::optional<std::string_view> utf8_view(PyObject* str) noexcept {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (data == nullptr) return std::nullopt;
  return std::string_view(data, static_cast<std::size_t>(size));
}

// 1 yes, 0 no, -1 error. A dict or anything registered as collections.abc.Mapping.
int is_mapping(const ModuleState& state, PyObject* obj) noexcept;
// A list, a tuple or anything registered as collections.abc.Sequence, except text (str) and
// binary data (bytes, bytearray and other buffers), which are never taken as sequences.
int is_sequence(const ModuleState& state, PyObject* obj) noexcept;
inline bool is_set(PyObject* obj) noexcept { return PyAnySet_Check(obj); }

// Calls visit(item) with a borrowed item for each item of a list, tuple, set or other iterable,
// in iteration order; stops at the first false. The item stays alive during the visit even if
// the visit changes the container.
template <class Visit>
bool for_each_item(PyObject* container, Visit&& visit) {
  if (PyList_Check(container)) {
    for (Py_ssize_t i = 0; i < PyList_Size(container); ++i) {
      PyRef item = PyRef::steal(PyList_GetItemRef(container, i));
      if (!item || !visit(item.get())) return false;
    }
    return true;
  }
  PyRef iterator = PyRef::steal(PyObject_GetIter(container));
  if (!iterator) return false;
  while (PyRef item = PyRef::steal(PyIter_Next(iterator.get()))) {
    if (!visit(item.get())) return false;
  }
  return PyErr_Occurred() == nullptr;
}

// Calls visit(key, value) for each item of a mapping; stops at the first false.
template <class Visit>
bool for_each_entry(PyObject* mapping, Visit&& visit) {
  if (PyDict_Check(mapping)) {
    Py_ssize_t position = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(mapping, &position, &key, &value)) {
      // Own both: the visit may run Python code that changes the dict.
      PyRef owned_key = PyRef::borrow(key);
      PyRef owned_value = PyRef::borrow(value);
      if (!visit(owned_key.get(), owned_value.get())) return false;
    }
    return true;
  }
  PyRef items = PyRef::steal(PyMapping_Items(mapping));
  if (!items) return false;
  return for_each_item(items.get(), [&](PyObject* pair) {
    if (!PyTuple_Check(pair) || PyTuple_Size(pair) != 2) {
      PyErr_SetString(PyExc_TypeError, "mapping items must be (key, value) pairs");
      return false;
    }
    return visit(PyTuple_GetItem(pair, 0), PyTuple_GetItem(pair, 1));
  });
}

// Sets ValueError "unexpected type: <type> object, expected <expected>"; returns false.
bool fail_unexpected_type(PyObject* obj, const char* expected) noexcept;
// Sets ValueError with `text`; returns false.
bool fail_value(const char* text) noexcept;
// Sets ValueError with the whole of `text` (NUL characters included) as its one argument.
void raise_value_error(std::string_view text) noexcept;

}  // namespace tarvik::py
