#pragma once
// The frame every export shares: check the text that comes in, copy the result out, and
// make sure no exception reaches a C caller.
#include <exception>
#include <new>
#include <optional>
#include <string_view>

namespace tarvik {

// The text before the first NUL of `argument`, or nothing when the argument is null or
// the text is not well-formed UTF-8.
std::optional<std::string_view> checked_input(const char* argument) noexcept;

// A malloc'd NUL-terminated copy of `text` for the caller to release with
// tarvik_free_string, or null when `text` holds a NUL: a C string cannot carry it, and
// cutting the text there would hand back a different message.
char* copy_out(std::string_view text);

// Writes "tarvik: internal fault in <export>: <what>" to stderr and aborts.
[[noreturn]] void abort_on_internal_fault(const char* export_name, const char* what) noexcept;

// Runs the body of one export. The body reports failures as a null result and throws only
// on an internal fault (out of memory included); that fault ends the process here, with a
// line that names the export, rather than unwinding into a caller that cannot catch it.
template <class Body>
char* run_export(const char* export_name, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    abort_on_internal_fault(export_name, "out of memory");
  } catch (const std::exception& fault) {
    abort_on_internal_fault(export_name, fault.what());
  } catch (...) {
    abort_on_internal_fault(export_name, "unknown exception");
  }
}

}  // namespace tarvik
