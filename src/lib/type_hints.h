#pragma once
// Python type hints as column types: the outputs of a decorated function and the schemas of the
// annotated classes its result refers to.
#include <optional>
#include <vector>

#include "lib/py_ref.h"
#include "model/message.h"

namespace tarvik::py {

// The type for a name (a str): exactly "int", "str" and "float" give their types, every other
// name Any.
DslType scalar_type(PyObject* name) noexcept;

// Maps the hints of one function. Every annotated class met on the way becomes a schema, appended
// after the schemas of the classes its own fields refer to; a class met twice is described twice.
// Failing steps return nullopt with the Python error set.
class HintMapper {
 public:
  // Imports typing.
  static std::optional<HintMapper> create();

  // The outputs described by the return hint of `func` (typing.get_type_hints), all required.
  std::optional<std::vector<FunctionParam>> outputs(PyObject* func);

  // The column type of one hint; Reference(label, "ID") for an annotated class.
  std::optional<DslType> map(PyObject* hint);

  // The schemas made so far, in order.
  std::vector<SchemaBlock>& schemas() noexcept { return schemas_; }

 private:
  explicit HintMapper(PyRef typing) noexcept : typing_(std::move(typing)) {}

  PyRef list_element(PyObject* hint);
  std::optional<DslType> map_element(PyObject* hint);
  std::optional<DslType> map_class(PyObject* type, PyObject* annotations);
  std::optional<DslType> map_plain(PyObject* type);
  PyObject* list_type();

  PyRef typing_;
  PyRef list_type_;  // builtins.list, fetched when first needed
  std::vector<SchemaBlock> schemas_;
  int depth_ = 0;  // of nested class fields
};

}  // namespace tarvik::py
