#pragma once
// Small steps over the Python C API shared by `tool` and `serialize_result`. A step that fails
// returns an empty value (null PyRef or nullopt) and leaves the Python error set.
#include <optional>
#include <string>

#include "lib/py_ref.h"

namespace tarvik::py {

// The UTF-8 text of `text`, which must be a str.
std::optional<std::string> utf8_of(PyObject* text);

// The UTF-8 text of `object` when it is a str; otherwise TypeError
// "{what} must be a str, not {type}".
std::optional<std::string> text_of(PyObject* object, const char* what);

PyRef import_module(const char* name) noexcept;
PyRef attribute(PyObject* object, const char* name) noexcept;

// `object.name`; a null PyRef (and no error) when the attribute is missing, that is when the lookup
// raises AttributeError; nullopt when it raises anything else.
std::optional<PyRef> optional_attribute(PyObject* object, const char* name) noexcept;

// callable(argument), with exactly one positional argument.
PyRef call_with(PyObject* callable, PyObject* argument) noexcept;

// object.name(argument), the method looked up at the time of the call.
PyRef call_method_with(PyObject* object, const char* name, PyObject* argument) noexcept;
PyRef call_method(PyObject* object, const char* name) noexcept;

// For the steps that fall back quietly when a read fails: clears the pending error when it is an
// ordinary Exception and returns true. KeyboardInterrupt, SystemExit and other errors that are
// not Exceptions stay pending (false), so the fallback never hides them.
bool clear_ordinary_error() noexcept;

// One level of a recursion over Python objects (nested classes, nested values). Stops with
// RecursionError "maximum recursion depth exceeded" + `where` past kMaxNesting levels, or earlier
// when the interpreter's own C stack guard trips. The interpreter allows thousands of C levels,
// which our frames (large under sanitizers) could not always afford.
inline constexpr int kMaxNesting = 1000;
bool enter_nesting(int& depth, const char* where) noexcept;
void leave_nesting(int& depth) noexcept;

}  // namespace tarvik::py
