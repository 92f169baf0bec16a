#pragma once
// One str object per distinct short text within one conversion. Tables repeat their short
// values (names, words, small numbers) many times over: taking the str made the first time
// costs a hash and a compare instead of a new object, and the result then holds one object
// where it would hold many equal ones. Sharing is invisible to Python code, since a str never
// changes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lib/py_ref.h"

namespace tarvik::py {

class StrCache {
 public:
  // Sized for an input of `input_size` bytes: a small text gets a small table.
  explicit StrCache(std::size_t input_size);
  ~StrCache();
  StrCache(const StrCache&) = delete;
  StrCache& operator=(const StrCache&) = delete;

  // A new reference to a str of `text` (valid UTF-8), or null with the Python error set.
  PyRef get(std::string_view text);

 private:
  // Texts longer than this are seldom repeated and are made anew each time.
  static constexpr std::size_t kMaxLength = 24;

  // A direct-mapped table: a text found in its slot is reused, any other text takes the slot.
  struct Slot {
    PyObject* str = nullptr;  // owned
    std::uint64_t hash = 0;
    std::uint8_t size = 0;
    char bytes[kMaxLength];
  };

  std::vector<Slot> slots_;
};

}  // namespace tarvik::py
