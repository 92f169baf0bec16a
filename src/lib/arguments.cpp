/*
 * Binds vectorcall arguments to a Signature's parameters. Positionals fill the first slots in
 * order, each keyword is matched by name into its slot, and the first `required` slots are then
 * checked for presence. A failing step sets a TypeError worded like the interpreter's and returns
 * false, leaving `bound` partly filled.
 */
#include "lib/arguments.h"

#include <algorithm>

namespace tarvik::py {
namespace {

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

bool refuse_extra_positionals(const Signature& signature, Py_ssize_t nargs) noexcept {
  const std::size_t count = signature.parameters.size();
  PyErr_Format(PyExc_TypeError, "%s() takes %s %zu argument%s (%zd given)", signature.function,
               signature.required == count ? "exactly" : "at most", count, count == 1 ? "" : "s",
               nargs);
  return false;
}

// The index of the parameter called `keyword`, or kNotFound.
std::size_t parameter_index(const Signature& signature, PyObject* keyword) noexcept {
  for (std::size_t i = 0; i < signature.parameters.size(); ++i) {
    if (PyUnicode_EqualToUTF8(keyword, signature.parameters[i])) return i;
  }
  return kNotFound;
}

bool bind_keyword(const Signature& signature, PyObject* keyword, PyObject* value,
                  std::span<PyObject*> bound) noexcept {
  const std::size_t index = parameter_index(signature, keyword);
  if (index == kNotFound) {
    PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'",
                 signature.function, keyword);
    return false;
  }
  // Keyword names do not repeat, so a non-null slot here can only come from a positional; for f(1,
  // a=2) the error names position 1.
  if (bound[index] != nullptr) {
    PyErr_Format(PyExc_TypeError, "argument for %s() given by name ('%U') and position (%zu)",
                 signature.function, keyword, index + 1);
    return false;
  }
  bound[index] = value;
  return true;
}

bool check_required_present(const Signature& signature, std::span<PyObject*> bound) noexcept {
  for (std::size_t i = 0; i < signature.required; ++i) {
    if (bound[i] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %zu)",
                   signature.function, signature.parameters[i], i + 1);
      return false;
    }
  }
  return true;
}

}  // namespace

bool bind_arguments(const Signature& signature, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, std::span<PyObject*> bound) noexcept {
  // Clearing first lets a null slot mean "not given", which both the duplicate check in
  // bind_keyword and check_required_present rely on.
  std::fill(bound.begin(), bound.end(), nullptr);
  if (static_cast<std::size_t>(nargs) > signature.parameters.size()) {
    return refuse_extra_positionals(signature, nargs);
  }
  std::copy(args, args + nargs, bound.begin());
  if (kwnames != nullptr) {
    // Keyword names are str (the interpreter checks) and never repeat within one call.
    const Py_ssize_t keywords = PyTuple_Size(kwnames);
    for (Py_ssize_t k = 0; k < keywords; ++k) {
      // Keyword values follow the positionals in `args`, so the k-th name's value is at args[nargs
      // + k]; f(1, b=2) has nargs 1 and reads args[1].
      if (!bind_keyword(signature, PyTuple_GetItem(kwnames, k), args[nargs + k], bound)) {
        return false;
      }
    }
  }
  return check_required_present(signature, bound);
}

}  // namespace tarvik::py
