/*
 * Implements the decorator that describes a Python function in the notation. It takes the name
 * from `__name__` and the description from the docstring. The inputs come from
 * `inspect.signature`, and the outputs and schemas come from the return hint through `HintMapper`.
 * The schemas and a Functions message holding this one function are written as text and stored on
 * the function as `__tarvik__`, where `serialize_result` later reads them. Every helper returns
 * nullopt with the Python error set, and `tool` turns that into null.
 */
#include "lib/tool.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/description.h"
#include "lib/python_calls.h"
#include "lib/type_hints.h"
#include "writer/writer.h"

namespace tarvik::py {
namespace {

constexpr const char* kDefaultDescription = "No description provided";

std::optional<std::string> read_name(PyObject* func) {
  PyRef name = attribute(func, "__name__");
  if (!name) return std::nullopt;
  return text_of(name.get(), "__name__");
}

// An unreadable or absent docstring gives the default text.
std::optional<std::string> read_description(PyObject* func) {
  PyRef doc = attribute(func, "__doc__");
  if (!doc) {
    // Only an error that `clear_ordinary_error` clears falls back to the default; any other error
    // propagates.
    if (!clear_ordinary_error()) return std::nullopt;
    return kDefaultDescription;
  }
  // Both a None docstring and a missing one give the default text.
  if (doc.get() == Py_None) return kDefaultDescription;
  if (!PyUnicode_Check(doc.get())) {
    PyErr_Format(PyExc_TypeError, "__doc__ must be a str or None, not %T", doc.get());
    return std::nullopt;
  }
  auto text = utf8_of(doc.get());
  if (!text) return std::nullopt;
  return fold_description(*text);
}

// Parameters are described by the name of their annotation alone: they never refer to schemas.
std::optional<DslType> parameter_type(PyObject* parameter) {
  PyRef annotation = attribute(parameter, "annotation");
  if (!annotation) return std::nullopt;
  // A parameter without an annotation reports inspect's empty marker, not None, so it reaches the
  // `__name__` lookup below.
  if (annotation.get() == Py_None) return dsl::Any{};
  auto name = optional_attribute(annotation.get(), "__name__");
  if (!name) return std::nullopt;
  if (!*name) return dsl::Any{};  // a string annotation, for one
  if (!PyUnicode_Check(name->get())) {
    PyErr_Format(PyExc_TypeError, "annotation __name__ must be a str, not %T", name->get());
    return std::nullopt;
  }
  // Only the names int, str and float keep their type; `bool` or `list`, for example, give Any.
  return scalar_type(name->get());
}

// Required exactly when the default is the very object inspect._empty.
std::optional<bool> parameter_required(PyObject* inspect, PyObject* parameter) {
  PyRef default_value = attribute(parameter, "default");
  if (!default_value) return std::nullopt;
  PyRef empty = attribute(inspect, "_empty");
  if (!empty) return std::nullopt;
  // This is an identity check: a default of None still makes the parameter optional.
  return default_value.get() == empty.get();
}

std::optional<FunctionParam> read_parameter(PyObject* inspect, PyObject* entry) {
  // Each entry comes from `parameters.items()`, so anything other than a 2-tuple means
  // `parameters` was not the expected mapping.
  if (!PyTuple_Check(entry) || PyTuple_Size(entry) != 2) {
    PyErr_Format(PyExc_TypeError, "a signature entry must be a (name, parameter) pair, not %T",
                 entry);
    return std::nullopt;
  }
  auto name = text_of(PyTuple_GetItem(entry, 0), "a parameter name");
  if (!name) return std::nullopt;
  // This is a borrowed reference, valid for as long as `entry` holds the tuple.
  PyObject* parameter = PyTuple_GetItem(entry, 1);
  auto type = parameter_type(parameter);
  if (!type) return std::nullopt;
  auto required = parameter_required(inspect, parameter);
  if (!required) return std::nullopt;
  return FunctionParam{std::move(*name), std::move(*type), *required};
}

// One parameter per entry of inspect.signature(func).parameters, in signature order.
std::optional<std::vector<FunctionParam>> read_inputs(PyObject* inspect, PyObject* func) {
  PyRef signature = call_method_with(inspect, "signature", func);
  if (!signature) return std::nullopt;
  PyRef parameters = attribute(signature.get(), "parameters");
  if (!parameters) return std::nullopt;
  PyRef items = call_method(parameters.get(), "items");
  if (!items) return std::nullopt;
  PyRef iterator = PyRef::steal(PyObject_GetIter(items.get()));
  if (!iterator) return std::nullopt;
  std::vector<FunctionParam> inputs;
  // `PyIter_Next` returns null both at the end and on error; the check after the loop tells the
  // two apart.
  while (PyRef entry = PyRef::steal(PyIter_Next(iterator.get()))) {
    auto input = read_parameter(inspect, entry.get());
    if (!input) return std::nullopt;
    inputs.push_back(std::move(*input));
  }
  if (PyErr_Occurred() != nullptr) return std::nullopt;
  return inputs;
}

std::optional<FunctionDef> describe(PyObject* func, std::vector<SchemaBlock>& schemas) {
  PyRef inspect = import_module("inspect");
  if (!inspect) return std::nullopt;
  FunctionDef function;
  auto name = read_name(func);
  if (!name) return std::nullopt;
  function.name = std::move(*name);
  auto description = read_description(func);
  if (!description) return std::nullopt;
  function.description = std::move(*description);
  auto inputs = read_inputs(inspect.get(), func);
  if (!inputs) return std::nullopt;
  function.inputs = std::move(*inputs);

  // Schemas come only from the return hint, because parameters are never mapped through
  // `HintMapper`.
  auto mapper = HintMapper::create();
  if (!mapper) return std::nullopt;
  auto outputs = mapper->outputs(func);
  if (!outputs) return std::nullopt;
  function.outputs = std::move(*outputs);
  // The schemas are moved out through the out-parameter, because the mapper is destroyed when this
  // function returns.
  schemas = std::move(mapper->schemas());
  return function;
}

// The schemas, each followed by an empty line, then the one-function Functions message last.
std::string notation_of(const std::vector<SchemaBlock>& schemas, FunctionDef function) {
  std::string text;
  for (const SchemaBlock& schema : schemas) {
    append_message(text, schema);
    text += '\n';
  }
  // Wrapping the one function in a one-element list matches `serialize_result`, which reads the
  // first function of the last Functions message.
  append_message(text, FunctionsBlock{{std::move(function)}});
  return text;
}

}  // namespace

PyObject* tool(PyObject* func) {
  std::vector<SchemaBlock> schemas;
  auto function = describe(func, schemas);
  if (!function) return nullptr;
  PyRef text = str_from(notation_of(schemas, std::move(*function)));
  if (!text) return nullptr;
  // The text is stored on the function itself; an object that refuses the attribute makes the
  // decorator fail with that error.
  if (PyObject_SetAttrString(func, "__tarvik__", text.get()) < 0) return nullptr;
  // The function is returned unchanged except for the new attribute, with a fresh reference for
  // the caller.
  return Py_NewRef(func);
}

}  // namespace tarvik::py
