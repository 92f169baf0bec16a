#pragma once
// The one place where C++ exceptions stop: no exception may unwind into the interpreter.
#include <exception>
#include <new>

#include "lib/module_state.h"

namespace tarvik::py {

// Runs `body` (returning a new reference or null with the Python error set). Out of memory
// becomes MemoryError; any other exception is a broken invariant and becomes the module's
// internal-fault exception, after which the interpreter carries on.
template <class Body>
PyObject* guarded(const ModuleState& state, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::exception& fault) {
    PyErr_SetString(state.internal_error, fault.what());
  } catch (...) {
    PyErr_SetString(state.internal_error, "unknown internal fault");
  }
  return nullptr;
}

}  // namespace tarvik::py
