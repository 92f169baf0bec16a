#include "lib/value_to_py.h"

#include <string>

#include "lib/py_build.h"
#include "model/overloaded.h"

namespace tarvik::py {
namespace {

PyRef array_to_py(const json::Array& array) { return list_of(array, value_to_py); }

// Members come sorted by key; inserting them in that order keeps the order for Python.
PyRef object_to_py(const json::Object& object) {
  DictBuilder dict;
  for (const auto& [key, member] : object) {
    PyRef py_key = str_from(key);
    if (!py_key) return py_key;
    dict.add(py_key.get(), [&] { return value_to_py(member); });
  }
  return dict.finish();
}

// Containers recurse; the interpreter's own depth guard keeps the C stack safe.
template <class Convert>
PyRef nested(Convert&& convert) {
  if (Py_EnterRecursiveCall(" while converting a JSON value to Python")) return PyRef();
  struct Leave {
    ~Leave() { Py_LeaveRecursiveCall(); }
  } leave;
  return convert();
}

}  // namespace

PyRef value_to_py(const json::Value& value) {
  return std::visit(
      Overloaded{
          [](std::nullptr_t) { return new_ref(Py_None); },
          [](bool b) { return new_ref(b ? Py_True : Py_False); },
          [](std::int64_t i) { return PyRef::steal(PyLong_FromLongLong(i)); },
          [](std::uint64_t u) { return PyRef::steal(PyLong_FromUnsignedLongLong(u)); },
          [](double d) { return PyRef::steal(PyFloat_FromDouble(d)); },
          [](const std::string& s) { return str_from(s); },
          [](const json::Array& a) { return nested([&] { return array_to_py(a); }); },
          [](const json::Object& o) { return nested([&] { return object_to_py(o); }); },
      },
      value.storage());
}

}  // namespace tarvik::py
