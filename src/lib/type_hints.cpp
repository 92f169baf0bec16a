#include "lib/type_hints.h"

#include <utility>

#include "lib/python_calls.h"

namespace tarvik::py {
namespace {

// Calls visit(name, hint) for each entry of a class's annotation dict, in the dict's order. The
// entries are copied first, so that Python code run while mapping a hint cannot upset the walk.
template <class Visit>
bool for_each_annotation(PyObject* annotations, Visit visit) {
  if (!PyDict_Check(annotations)) {
    PyErr_Format(PyExc_TypeError, "__annotations__ must be a dict, not %T", annotations);
    return false;
  }
  PyRef items = PyRef::steal(PyDict_Items(annotations));
  if (!items) return false;
  const Py_ssize_t count = PyList_Size(items.get());
  for (Py_ssize_t i = 0; i < count; ++i) {
    PyObject* entry = PyList_GetItem(items.get(), i);  // borrowed; `items` is ours alone
    auto name = text_of(PyTuple_GetItem(entry, 0), "an __annotations__ key");
    if (!name || !visit(std::move(*name), PyTuple_GetItem(entry, 1))) return false;
  }
  return true;
}

}  // namespace

DslType scalar_type(PyObject* name) noexcept {
  if (PyUnicode_EqualToUTF8(name, "int")) return dsl::Int{};
  if (PyUnicode_EqualToUTF8(name, "str")) return dsl::Str{};
  if (PyUnicode_EqualToUTF8(name, "float")) return dsl::Float{};
  return dsl::Any{};
}

std::optional<HintMapper> HintMapper::create() {
  PyRef typing = import_module("typing");
  if (!typing) return std::nullopt;
  return HintMapper(std::move(typing));
}

std::optional<std::vector<FunctionParam>> HintMapper::outputs(PyObject* func) {
  PyRef hints = call_method_with(typing_.get(), "get_type_hints", func);
  if (!hints) return std::nullopt;
  // No return annotation: the lookup fails and the function has no outputs.
  PyRef hint = PyRef::steal(PyMapping_GetItemString(hints.get(), "return"));
  if (!hint) {
    if (!clear_ordinary_error()) return std::nullopt;
    return std::vector<FunctionParam>{};
  }
  if (hint.get() == Py_None) return std::vector<FunctionParam>{};

  PyRef element = list_element(hint.get());
  if (!element) return std::nullopt;
  PyRef annotations = attribute(element.get(), "__annotations__");
  if (!annotations) {
    if (!clear_ordinary_error()) return std::nullopt;
    auto type = map(element.get());
    if (!type) return std::nullopt;
    return std::vector<FunctionParam>{{"result", std::move(*type), true}};
  }
  // A class result: its fields are the outputs themselves, so the class gets no schema.
  std::vector<FunctionParam> outputs;
  auto add_output = [&](std::string name, PyObject* field) {
    auto type = map(field);
    if (!type) return false;
    outputs.push_back({std::move(name), std::move(*type), true});
    return true;
  };
  if (!for_each_annotation(annotations.get(), add_output)) return std::nullopt;
  return outputs;
}

std::optional<DslType> HintMapper::map(PyObject* hint) {
  // Classes whose annotations refer to each other in a cycle would recurse without end.
  if (!enter_nesting(depth_, " while mapping a type hint")) return std::nullopt;
  auto type = map_element(hint);
  leave_nesting(depth_);
  return type;
}

std::optional<DslType> HintMapper::map_element(PyObject* hint) {
  // One list level only: the element of a list of lists is itself a list and maps to Any.
  PyRef element = list_element(hint);
  if (!element) return std::nullopt;
  PyRef annotations = attribute(element.get(), "__annotations__");
  if (annotations) return map_class(element.get(), annotations.get());
  if (!clear_ordinary_error()) return std::nullopt;
  return map_plain(element.get());
}

std::optional<DslType> HintMapper::map_class(PyObject* type, PyObject* annotations) {
  PyRef name = attribute(type, "__name__");
  if (!name) return std::nullopt;
  auto label = text_of(name.get(), "__name__");
  if (!label) return std::nullopt;
  SchemaBlock schema{0, *label, {{"ID", dsl::Int{}}}};
  auto add_field = [&](std::string key, PyObject* field) {
    auto field_type = map(field);
    if (!field_type) return false;
    schema.fields.push_back({std::move(key), std::move(*field_type)});
    return true;
  };
  if (!for_each_annotation(annotations, add_field)) return std::nullopt;
  schemas_.push_back(std::move(schema));
  return dsl::Reference{std::move(*label), "ID"};
}

std::optional<DslType> HintMapper::map_plain(PyObject* type) {
  auto name = optional_attribute(type, "__name__");
  if (!name) return std::nullopt;
  if (*name) {
    if (!PyUnicode_Check(name->get())) {
      PyErr_Format(PyExc_TypeError, "__name__ must be a str, not %T", name->get());
      return std::nullopt;
    }
    return scalar_type(name->get());
  }
  // No __name__ (a string annotation, a typing construct): the text of the hint names it.
  PyRef text = PyRef::steal(PyObject_Str(type));
  if (!text) {
    if (!clear_ordinary_error()) return std::nullopt;
    return dsl::Any{};
  }
  return scalar_type(text.get());
}

PyRef HintMapper::list_element(PyObject* hint) {
  PyRef origin = call_method_with(typing_.get(), "get_origin", hint);
  if (!origin) return origin;
  PyObject* list = list_type();
  if (list == nullptr) return PyRef();
  if (origin.get() != list) return PyRef::borrow(hint);
  PyRef args = call_method_with(typing_.get(), "get_args", hint);
  if (!args) return args;
  if (!PyTuple_Check(args.get())) {
    PyErr_Format(PyExc_TypeError, "typing.get_args() must return a tuple, not %T", args.get());
    return PyRef();
  }
  if (PyTuple_Size(args.get()) == 0) return PyRef::borrow(hint);
  return PyRef::borrow(PyTuple_GetItem(args.get(), 0));
}

PyObject* HintMapper::list_type() {
  if (!list_type_) {
    PyRef builtins = import_module("builtins");
    if (!builtins) return nullptr;
    list_type_ = attribute(builtins.get(), "list");
  }
  return list_type_.get();
}

}  // namespace tarvik::py
