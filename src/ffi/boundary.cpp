#include "ffi/boundary.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ffi/utf8.h"

namespace tarvik {

std::optional<std::string_view> checked_input(const char* argument) noexcept {
  if (argument == nullptr) return std::nullopt;
  const std::string_view text(argument);
  if (!is_valid_utf8(text)) return std::nullopt;
  return text;
}

char* copy_out(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return nullptr;
  // malloc, so that tarvik_free_string needs nothing but the pointer.
  auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  // An empty text may have no bytes at all to point at (a null data pointer).
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void abort_on_internal_fault(const char* export_name, const char* what) noexcept {
  // fputs rather than a formatted print: nothing here may need memory that is exhausted.
  std::fputs("tarvik: internal fault in ", stderr);
  std::fputs(export_name, stderr);
  std::fputs(": ", stderr);
  std::fputs(what, stderr);
  std::fputs("\n", stderr);
  std::abort();
}

}  // namespace tarvik
