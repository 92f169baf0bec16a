#pragma once
// What every harness shares: stopping on a broken property, and calling the C exports the way
// a C caller does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ffi/tarvik.h"

namespace tarvik::fuzz {

inline void print_text(const char* name, std::string_view text) {
  std::fprintf(stderr, "--- %s (%zu bytes) ---\n", name, text.size());
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputs("\n--- end ---\n", stderr);
}

// Stops the run when a property does not hold: libFuzzer keeps the input as a crash, and the
// corpus replay test fails. The texts are printed so the failure reads without a debugger.
inline void require(bool holds, const char* property, std::string_view first = {},
                    std::string_view second = {}) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  if (!first.empty()) print_text("first", first);
  if (!second.empty()) print_text("second", second);
  std::abort();
}

// The input as the exports see it: a NUL-terminated copy in a block of exactly that size,
// so that AddressSanitizer notices a read past the terminator.
class CString {
 public:
  CString(const std::uint8_t* data, std::size_t size) : bytes_(new char[size + 1]) {
    if (size != 0) std::memcpy(bytes_.get(), data, size);
    bytes_[size] = '\0';
  }
  const char* get() const noexcept { return bytes_.get(); }
  // The text an export reads: the bytes before the first NUL.
  std::string_view text() const noexcept { return std::string_view(bytes_.get()); }

 private:
  std::unique_ptr<char[]> bytes_;
};

// Calls one converting export and takes ownership of its result: none for a null result.
inline std::optional<std::string> call_export(char* (*function)(const char*), const char* input) {
  char* raw = function(input);
  if (raw == nullptr) return std::nullopt;
  std::string result(raw);
  tarvik_free_string(raw);
  return result;
}

// What an export returns for a text the core converts to `text`: the text itself, or null
// when it holds a NUL that a C string cannot carry.
inline std::optional<std::string> as_exported(std::string text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  return text;
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) noexcept {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace tarvik::fuzz
