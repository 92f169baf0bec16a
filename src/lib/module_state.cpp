/*
 * Builds and releases the state that the module object carries. init_state records the current
 * interpreter's id, then makes the interned names, fetches the Mapping and Sequence abstract base
 * classes and creates the InternalError type, stopping at the first step that fails.
 * traverse_state and clear_state walk the same owned references, so the collector sees exactly
 * what the state holds.
 */
#include "lib/module_state.h"

namespace tarvik::py {
namespace {

// Fills names[i] from kNameTexts[i], so the enumeration and the texts must stay in the same order.
bool make_names(ModuleState& state) noexcept {
  for (std::size_t i = 0; i < kNameCount; ++i) {
    PyRef text = str_from(kNameTexts[i]);
    if (!text) return false;
    PyObject* interned = text.release();
    // Interning may swap the pointer for an existing equal str, moving the reference along with
    // it; the state owns the result.
    PyUnicode_InternInPlace(&interned);
    state.names[i] = interned;
  }
  return true;
}

bool fetch_abcs(ModuleState& state) noexcept {
  PyRef abc = PyRef::steal(PyImport_ImportModule("collections.abc"));
  if (!abc) return false;
  // New references owned by the state and released in clear_state.
  state.mapping_abc = PyObject_GetAttrString(abc.get(), "Mapping");
  if (!state.mapping_abc) return false;
  state.sequence_abc = PyObject_GetAttrString(abc.get(), "Sequence");
  return state.sequence_abc != nullptr;
}

// The type of internal faults derives from BaseException, so that `except Exception`
// does not swallow a broken invariant. It is also reachable as tarvik.InternalError.
bool make_internal_error(ModuleState& state, PyObject* module) noexcept {
  state.internal_error = PyErr_NewExceptionWithDoc(
      "tarvik.InternalError", "A broken invariant inside tarvik (never a fault of the input).",
      PyExc_BaseException, nullptr);
  if (!state.internal_error) return false;
  // PyModule_AddObjectRef takes its own reference, so the state keeps its copy.
  return PyModule_AddObjectRef(module, "InternalError", state.internal_error) == 0;
}

}  // namespace

ModuleState& state_of(PyObject* module) noexcept {
  return *static_cast<ModuleState*>(PyModule_GetState(module));
}

bool init_state(ModuleState& state, PyObject* module) noexcept {
  state.interpreter_id = PyInterpreterState_GetID(PyInterpreterState_Get());
  // A negative id is the interpreter's failure value; objects made before a later failure stay in
  // the state for clear_state to release.
  return state.interpreter_id >= 0 && make_names(state) && fetch_abcs(state) &&
         make_internal_error(state, module);
}

int traverse_state(ModuleState& state, visitproc visit, void* arg) noexcept {
  Py_VISIT(state.internal_error);
  Py_VISIT(state.mapping_abc);
  Py_VISIT(state.sequence_abc);
  for (PyObject* name : state.names) Py_VISIT(name);
  return 0;
}

void clear_state(ModuleState& state) noexcept {
  Py_CLEAR(state.internal_error);
  Py_CLEAR(state.mapping_abc);
  Py_CLEAR(state.sequence_abc);
  for (PyObject*& name : state.names) Py_CLEAR(name);
}

}  // namespace tarvik::py
