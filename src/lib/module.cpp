// The tarvik extension module: its function table and its single-phase initialisation.
#include <array>
#include <cstddef>
#include <new>

#include "lib/arguments.h"
#include "lib/conversions.h"
#include "lib/guard.h"
#include "lib/module_state.h"
#include "lib/tool.h"

namespace tarvik::py {
namespace {

// Parameter names as Python callers may pass them by keyword.
constexpr const char* kInput[] = {"input"};
constexpr const char* kFunc[] = {"func"};
constexpr const char* kResultParameters[] = {"func", "value", "status", "error"};

constexpr Signature kParse{"parse", kInput, 1};
constexpr Signature kSerialize{"serialize", kInput, 1};
constexpr Signature kToJson{"to_json", kInput, 1};
constexpr Signature kFromJson{"from_json", kInput, 1};
constexpr Signature kTool{"tool", kFunc, 1};
// Four names; serialize_result_entry treats the last two slots as possibly unbound.
constexpr Signature kSerializeResult{"serialize_result", kResultParameters, 2};

using Bound1 = std::array<PyObject*, 1>;
using Bound4 = std::array<PyObject*, 4>;

// Binds the arguments, then runs `body(state, bound)` inside the guard.
template <const Signature& signature, class Bound, class Body>
PyObject* call(PyObject* module, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
               Body body) noexcept {
  // The state is fetched outside the guard because the guard needs it to raise the internal-fault
  // exception.
  const ModuleState& state = state_of(module);
  return guarded(state, [&]() -> PyObject* {
    // Value-initialised, so slots that binding leaves unbound stay null.
    Bound bound{};
    // A binding failure has already set the Python error.
    if (!bind_arguments(signature, args, nargs, kwnames, bound)) return nullptr;
    return body(state, bound);
  });
}

PyObject* parse_entry(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) noexcept {
  auto body = [](const ModuleState& s, Bound1& b) { return parse(s, b[0]); };
  return call<kParse, Bound1>(module, args, nargs, kwnames, body);
}

PyObject* serialize_entry(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) noexcept {
  auto body = [](const ModuleState& s, Bound1& b) { return serialize(s, b[0]); };
  return call<kSerialize, Bound1>(module, args, nargs, kwnames, body);
}

PyObject* to_json_entry(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                        PyObject* kwnames) noexcept {
  auto body = [](const ModuleState& s, Bound1& b) { return to_json(s, b[0]); };
  return call<kToJson, Bound1>(module, args, nargs, kwnames, body);
}

PyObject* from_json_entry(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                          PyObject* kwnames) noexcept {
  auto body = [](const ModuleState& s, Bound1& b) { return from_json(s, b[0]); };
  return call<kFromJson, Bound1>(module, args, nargs, kwnames, body);
}

PyObject* tool_entry(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                     PyObject* kwnames) noexcept {
  // tool and serialize_result use no module state.
  auto body = [](const ModuleState&, Bound1& b) { return tool(b[0]); };
  return call<kTool, Bound1>(module, args, nargs, kwnames, body);
}

PyObject* serialize_result_entry(PyObject* module, PyObject* const* args, Py_ssize_t nargs,
                                 PyObject* kwnames) noexcept {
  // `status` and `error` default to None.
  auto body = [](const ModuleState&, Bound4& b) {
    // Unbound optional arguments arrive as null and are replaced by borrowed None.
    return serialize_result(b[0], b[1], b[2] ? b[2] : Py_None, b[3] ? b[3] : Py_None);
  };
  return call<kSerializeResult, Bound4>(module, args, nargs, kwnames, body);
}

// The table stores every entry as a PyCFunction; the flags tell the interpreter the real shape.
template <class Function>
PyCFunction as_cfunction(Function function) noexcept {
  // The entries take four arguments and PyCFunction only two, so the pointer passes through the
  // generic function pointer type; the interpreter calls it back with its real signature because
  // of the flags.
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// Arguments come as a C array with a tuple of keyword names, the shape every entry above takes.
constexpr int kFlags = METH_FASTCALL | METH_KEYWORDS;

// Each docstring's "name(args)\n--\n\n" head is the form from which the interpreter takes the text
// signature shown by help() and inspect; the all-null entry ends the table.
PyMethodDef kFunctions[] = {
    {"parse", as_cfunction(parse_entry), kFlags, "parse(input)\n--\n\n"},
    {"serialize", as_cfunction(serialize_entry), kFlags, "serialize(input)\n--\n\n"},
    {"to_json", as_cfunction(to_json_entry), kFlags, "to_json(input)\n--\n\n"},
    {"from_json", as_cfunction(from_json_entry), kFlags, "from_json(input)\n--\n\n"},
    {"tool", as_cfunction(tool_entry), kFlags, "tool(func)\n--\n\n"},
    {"serialize_result", as_cfunction(serialize_result_entry), kFlags,
     "serialize_result(func, value, status=None, error=None)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// Lets the cycle collector see every reference the state owns.
int traverse_module(PyObject* module, visitproc visit, void* arg) {
  return traverse_state(state_of(module), visit, arg);
}

int clear_module(PyObject* module) {
  clear_state(state_of(module));
  return 0;
}

// Also runs after clear_module; Py_CLEAR nulls each pointer, so the second pass does nothing.
void free_module(void* module) { clear_module(static_cast<PyObject*>(module)); }

// The interpreter allocates sizeof(ModuleState) bytes of state with the module, which
// create_module then constructs in place.
PyModuleDef kModule = {
    PyModuleDef_HEAD_INIT,
    "tarvik",
    "",
    sizeof(ModuleState),
    kFunctions,
    nullptr,
    traverse_module,
    clear_module,
    free_module,
};

// The module object, made by the first import and kept for the life of the process: a later
// import (after `del sys.modules["tarvik"]`, say) gets the same object.
PyObject* the_module = nullptr;

// A repeated import in the same interpreter gets a new reference to the one module; from another
// interpreter it fails, because the state holds that first interpreter's objects.
PyObject* module_again() {
  const std::int64_t current = PyInterpreterState_GetID(PyInterpreterState_Get());
  if (current != state_of(the_module).interpreter_id) {
    PyErr_SetString(PyExc_ImportError,
                    "tarvik is already loaded by another interpreter of this process and "
                    "cannot be loaded by a second one");
    return nullptr;
  }
  return Py_NewRef(the_module);
}

PyObject* create_module() {
  PyRef module = PyRef::steal(PyModule_Create(&kModule));
  if (!module) return nullptr;
  // Placement new constructs the state in the memory PyModule_GetState returns.
  ModuleState* state = new (PyModule_GetState(module.get())) ModuleState{};
  // On failure the PyRef drops the module, and its free function releases whatever init_state had
  // made.
  if (!init_state(*state, module.get())) return nullptr;
  // This extra reference is never released, which keeps the module alive for module_again.
  the_module = Py_NewRef(module.get());
  return module.release();
}

}  // namespace
}  // namespace tarvik::py

PyMODINIT_FUNC PyInit_tarvik(void) {
  using namespace tarvik::py;
  return the_module != nullptr ? module_again() : create_module();
}
