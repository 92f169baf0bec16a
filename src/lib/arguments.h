#pragma once
// Binds the arguments of a METH_FASTCALL | METH_KEYWORDS call to the parameters of one module
// function, with the interpreter's usual TypeError wordings. Much cheaper than building the
// tuple and dict that PyArg_ParseTupleAndKeywords needs.
#include <cstddef>
#include <span>

#include "lib/py_ref.h"

namespace tarvik::py {

struct Signature {
  const char* function;                     // for messages: "parse" gives "parse() ..."
  std::span<const char* const> parameters;  // names in positional order
  std::size_t required;                     // the first `required` parameters have no default
};

// Fills `bound` (one slot per parameter) with borrowed references valid for the call; an
// omitted optional parameter stays null. False with TypeError set on a wrong call.
bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, std::span<PyObject*> bound) noexcept;

}  // namespace tarvik::py
