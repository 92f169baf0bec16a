#include "lib/py_to_value.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "lib/py_objects.h"

namespace tarvik::py {
namespace {

// Each converter: bool(const ModuleState&, PyObject*, int depth, json::Value& out), false
// with the Python error set.
bool convert(const ModuleState& state, PyObject* obj, int depth, json::Value& out);

// Signed when it fits, else unsigned; beyond 64 bits there is no JSON integer for it.
bool convert_int(PyObject* obj, json::Value& out) {
  int overflow = 0;
  const long long value = PyLong_AsLongLongAndOverflow(obj, &overflow);
  if (overflow == 0) {
    if (value == -1 && PyErr_Occurred()) return false;
    out = json::Value(static_cast<std::int64_t>(value));
    return true;
  }
  if (overflow > 0) {
    const unsigned long long unsigned_value = PyLong_AsUnsignedLongLong(obj);
    if (!PyErr_Occurred()) {
      out = json::Value(static_cast<std::uint64_t>(unsigned_value));
      return true;
    }
    if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return false;
    PyErr_Clear();
  }
  PyErr_Format(PyExc_ValueError, "integer out of range: %S does not fit in 64 bits", obj);
  return false;
}

// JSON has no NaN or infinity, so there is no document for them.
bool convert_float(PyObject* obj, json::Value& out) {
  const double value = PyFloat_AsDouble(obj);
  if (value == -1.0 && PyErr_Occurred()) return false;
  if (!std::isfinite(value)) {
    PyErr_Format(PyExc_ValueError, "float out of range: %R has no JSON form", obj);
    return false;
  }
  out = json::Value(value);
  return true;
}

bool convert_str(PyObject* obj, json::Value& out) {
  auto text = utf8_view(obj);
  if (!text) return false;
  out = json::Value(*text);
  return true;
}

bool enter(int& depth) {
  if (++depth > kMaxValueNesting) {
    return fail_value("value nested too deeply: more than 127 levels of lists and dicts "
                      "(or a value that contains itself)");
  }
  return true;
}

bool convert_array(const ModuleState& state, PyObject* obj, int depth, json::Value& out) {
  if (!enter(depth)) return false;
  json::Array array;
  const bool ok = for_each_item(obj, [&](PyObject* item) {
    return convert(state, item, depth, array.emplace_back());
  });
  if (!ok) return false;
  out = json::Value(std::move(array));
  return true;
}

bool convert_object(const ModuleState& state, PyObject* obj, int depth, json::Value& out) {
  if (!enter(depth)) return false;
  std::vector<json::Object::Member> members;
  const bool ok = for_each_entry(obj, [&](PyObject* key, PyObject* value) {
    if (!PyUnicode_Check(key)) return fail_value("dict keys must have type str");
    auto text = utf8_view(key);
    if (!text) return false;
    auto& member = members.emplace_back(std::string(*text), json::Value());
    return convert(state, value, depth, member.second);
  });
  if (!ok) return false;
  out = json::Value(json::Object::from_members(std::move(members)));
  return true;
}

// Mappings and sequences that are not dict, list, tuple or set, recognised through
// collections.abc. Binary data (bytes and other buffers) is refused rather than read as
// a list of numbers.
bool convert_other(const ModuleState& state, PyObject* obj, int depth, json::Value& out) {
  if (PyObject_CheckBuffer(obj)) return fail_unexpected_type(obj, "a JSON value");
  const int mapping = is_mapping(state, obj);
  if (mapping < 0) return false;
  if (mapping == 1) return convert_object(state, obj, depth, out);
  const int sequence = is_sequence(state, obj);
  if (sequence < 0) return false;
  if (sequence == 1) return convert_array(state, obj, depth, out);
  return fail_unexpected_type(obj, "a JSON value");
}

bool convert(const ModuleState& state, PyObject* obj, int depth, json::Value& out) {
  if (obj == Py_None) {
    out = json::Value(nullptr);
    return true;
  }
  if (PyBool_Check(obj)) {  // before int: bool is a subclass of int
    out = json::Value(obj == Py_True);
    return true;
  }
  if (PyLong_Check(obj)) return convert_int(obj, out);
  if (PyFloat_Check(obj)) return convert_float(obj, out);
  if (PyUnicode_Check(obj)) return convert_str(obj, out);
  if (PyDict_Check(obj)) return convert_object(state, obj, depth, out);
  if (PyList_Check(obj) || PyTuple_Check(obj) || is_set(obj)) {
    return convert_array(state, obj, depth, out);
  }
  return convert_other(state, obj, depth, out);
}

}  // namespace

std::optional<json::Value> value_from_py(const ModuleState& state, PyObject* obj) {
  json::Value value;
  if (!convert(state, obj, 0, value)) return std::nullopt;
  return value;
}

}  // namespace tarvik::py
