#pragma once
// Builders for new Python containers. Each step that makes a value is a callable run only
// while nothing has failed, so no Python call is made with an error already set.
#include <iterator>
#include <utility>

#include "lib/py_ref.h"

namespace tarvik::py {

// A dict whose keys iterate in the order they were added.
class DictBuilder {
 public:
  DictBuilder() : dict_(PyRef::steal(PyDict_New())) {}

  // `make` returns a PyRef: the new value, or null with the Python error set.
  template <class Make>
  DictBuilder& add(PyObject* key, Make&& make) {
    if (!dict_) return *this;
    PyRef value = make();
    if (!value || PyDict_SetItem(dict_.get(), key, value.get()) != 0) dict_ = PyRef();
    return *this;
  }

  PyRef finish() { return std::move(dict_); }

 private:
  PyRef dict_;
};

// A list of `make(item)` for each item of `items`, in order.
template <class Items, class Make>
PyRef list_of(const Items& items, Make&& make) {
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(std::size(items))));
  if (!list) return list;
  Py_ssize_t index = 0;
  for (const auto& item : items) {
    PyRef value = make(item);
    // PyList_SetItem steals the reference, even when it fails.
    if (!value || PyList_SetItem(list.get(), index++, value.release()) != 0) return PyRef();
  }
  return list;
}

// A dict with the one member key -> make().
template <class Make>
PyRef single_member(PyObject* key, Make&& make) {
  return DictBuilder().add(key, std::forward<Make>(make)).finish();
}

inline PyRef new_ref(PyObject* obj) noexcept { return PyRef::borrow(obj); }

}  // namespace tarvik::py
