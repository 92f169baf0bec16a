#include "lib/py_document_tape.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "lib/py_to_value.h"

namespace tarvik::py {
namespace {

using json::DocumentTape;
using json::NodeIndex;

// Where arrays of objects are deferred: in the document and in its dict members.
enum class Defer { No, Here, InMembers };

bool add_value(Layout& to, PyObject* obj, int depth, NodeIndex& out, Defer defer = Defer::No);

// A str's UTF-8 text; false (error cleared) for text that has none, such as lone surrogates.
bool text_of(PyObject* str, std::string_view& out) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(str, &size);
  if (data == nullptr) {
    PyErr_Clear();
    return false;
  }
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

bool add_int(Layout& to, PyObject* obj, NodeIndex& out) {
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(obj, &overflow);
  if (overflow != 0) return false;
  if (value == -1 && PyErr_Occurred()) {
    PyErr_Clear();
    return false;
  }
  out = to.tape.add_node(json::tape_int(value));
  return true;
}

bool add_float(Layout& to, PyObject* obj, NodeIndex& out) {
  const double value = PyFloat_AsDouble(obj);
  if (!std::isfinite(value)) return false;
  out = to.tape.add_node(json::tape_double(value));
  return true;
}

// The keys of a dict with the member order they take: the slot of each key, in the dict's
// order, among the keys sorted by their UTF-8 text. False for a key that is no exact str or
// has no UTF-8 text.
bool order_keys(PyObject* const* keys, std::size_t count, KeyOrders::Shape& shape) {
  shape.count = count;
  std::uint8_t by_text[KeyOrders::kMaxKeys];
  for (std::size_t i = 0; i < count; ++i) {
    shape.keys[i] = keys[i];
    if (Py_TYPE(keys[i]) != &PyUnicode_Type || !text_of(keys[i], shape.texts[i])) return false;
    // Insertion sort of the key indices by text; dict keys differ, so no two texts are equal.
    std::size_t j = i;
    for (; j > 0 && json::key_less(shape.texts[i], shape.texts[by_text[j - 1]]); --j) {
      by_text[j] = by_text[j - 1];
    }
    by_text[j] = static_cast<std::uint8_t>(i);
  }
  for (std::size_t rank = 0; rank < count; ++rank) {
    shape.slots[by_text[rank]] = static_cast<std::uint8_t>(rank);
  }
  return true;
}

// A dict of a few keys: its shape (texts and order) comes from the cache when an earlier dict
// had the same key objects in the same order.
bool add_small_dict(Layout& to, PyObject* dict, std::size_t count, int depth, NodeIndex& out,
                    Defer defer) {
  PyObject* keys[KeyOrders::kMaxKeys];
  PyObject* values[KeyOrders::kMaxKeys];
  Py_ssize_t position = 0;
  std::size_t n = 0;
  while (n < count && PyDict_Next(dict, &position, &keys[n], &values[n])) ++n;
  // A copy: the values below may put other shapes in the cache.
  KeyOrders::Shape shape;
  if (const KeyOrders::Shape* known = to.orders.find(keys, n)) {
    shape = *known;
  } else {
    if (!order_keys(keys, n, shape)) return false;
    to.orders.remember(shape);
  }
  const NodeIndex object = to.tape.add_object(static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    NodeIndex member = 0;
    if (!add_value(to, values[i], depth, member, defer)) return false;
    to.tape.set_member(object, shape.slots[i], shape.texts[i], member);
  }
  out = object;
  return true;
}

// Members are stored as the dict gives them, then put in key order.
bool add_dict(Layout& to, PyObject* dict, int depth, NodeIndex& out, Defer defer) {
  if (++depth > kMaxValueNesting) return false;
  const Py_ssize_t size = PyDict_Size(dict);
  if (size <= static_cast<Py_ssize_t>(KeyOrders::kMaxKeys)) {
    return add_small_dict(to, dict, static_cast<std::size_t>(size), depth, out, defer);
  }
  const NodeIndex object = to.tape.add_object(static_cast<std::uint32_t>(size));
  Py_ssize_t position = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  std::uint32_t slot = 0;
  while (PyDict_Next(dict, &position, &key, &value)) {
    std::string_view key_text;
    if (Py_TYPE(key) != &PyUnicode_Type || !text_of(key, key_text)) return false;
    NodeIndex member = 0;
    if (!add_value(to, value, depth, member, defer)) return false;
    to.tape.set_member(object, slot++, key_text, member);
  }
  to.tape.sort_members(object);
  out = object;
  return true;
}

template <class GetItem>
bool add_sequence(Layout& to, PyObject* sequence, Py_ssize_t size, GetItem get_item,
                  int depth, NodeIndex& out) {
  if (++depth > kMaxValueNesting) return false;
  const NodeIndex array = to.tape.add_array(static_cast<std::uint32_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    NodeIndex item = 0;
    if (!add_value(to, get_item(sequence, i), depth, item)) return false;
    to.tape.set_item(array, static_cast<std::uint32_t>(i), item);
  }
  out = array;
  return true;
}

// A list or tuple whose first item is a dict, left where it is; its items are checked when
// they are read.
bool add_deferred(Layout& to, PyObject* sequence, Py_ssize_t size, PyObject* first,
                  int depth, NodeIndex& out) {
  if (depth + 1 > kMaxValueNesting || Py_TYPE(first) != &PyDict_Type) return false;
  out = to.tape.add_deferred_array(sequence, static_cast<std::uint32_t>(size), depth + 1);
  return true;
}

bool add_value(Layout& to, PyObject* obj, int depth, NodeIndex& out, Defer defer) {
  // Only the exact built-in types: their access runs no Python code, so the dicts and lists
  // cannot change while the tape is built.
  const PyTypeObject* type = Py_TYPE(obj);
  if (type == &PyUnicode_Type) {
    std::string_view text;
    if (!text_of(obj, text)) return false;
    out = to.tape.add_node(json::tape_string(text));
    return true;
  }
  if (type == &PyLong_Type) return add_int(to, obj, out);
  if (type == &PyFloat_Type) return add_float(to, obj, out);
  if (type == &PyDict_Type) {
    // The document's dict members hold groups too; deeper dicts do not.
    return add_dict(to, obj, depth, out, defer == Defer::Here ? Defer::InMembers : Defer::No);
  }
  if (type == &PyList_Type) {
    const Py_ssize_t size = PyList_Size(obj);
    if (defer != Defer::No && size > 0 &&
        add_deferred(to, obj, size, PyList_GetItem(obj, 0), depth, out)) {
      return true;
    }
    return add_sequence(to, obj, size, PyList_GetItem, depth, out);
  }
  if (type == &PyTuple_Type) {
    const Py_ssize_t size = PyTuple_Size(obj);
    if (defer != Defer::No && size > 0 &&
        add_deferred(to, obj, size, PyTuple_GetItem(obj, 0), depth, out)) {
      return true;
    }
    return add_sequence(to, obj, size, PyTuple_GetItem, depth, out);
  }
  if (obj == Py_None) {
    out = to.tape.add_node(json::TapeNode{});
    return true;
  }
  if (obj == Py_True || obj == Py_False) {
    out = to.tape.add_node(json::tape_bool(obj == Py_True));
    return true;
  }
  return false;
}

// Documents with a call, a result or a resource body read their arrays in other ways.
bool may_defer(PyObject* document) {
  if (Py_TYPE(document) != &PyDict_Type) return false;
  Py_ssize_t position = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(document, &position, &key, &value)) {
    std::string_view text;
    if (Py_TYPE(key) != &PyUnicode_Type || !text_of(key, text)) return false;
    if (text == "call" || text == "result" || text == "apiVersion") return false;
  }
  return true;
}

}  // namespace

PyDocumentReader::PyDocumentReader(PyObject* document, json::DocumentTape& tape) {
  NodeIndex root = 0;
  Layout to{tape, orders_};
  failed_ = !add_value(to, document, 0, root, may_defer(document) ? Defer::Here : Defer::No);
  tape.set_item_reader(this);
}

const json::DocumentTape* PyDocumentReader::read_item(const json::TapeNode& array,
                                                      std::size_t index) {
  if (failed_) return nullptr;
  auto* sequence = static_cast<PyObject*>(const_cast<void*>(array.source));
  const auto at = static_cast<Py_ssize_t>(index);
  PyObject* item = PyList_Check(sequence) ? PyList_GetItem(sequence, at)
                                          : PyTuple_GetItem(sequence, at);
  item_.clear();
  NodeIndex root = 0;
  Layout to{item_, orders_};
  failed_ = !add_value(to, item, array.depth, root);
  return failed_ ? nullptr : &item_;
}

}  // namespace tarvik::py
