#include "parser/record.h"

#include <bit>
#include <cstdint>

#include "parser/find_byte.h"
#include "parser/trim.h"

namespace tarvik {
namespace {

std::string_view trimmed(const char* start, const char* end) noexcept {
  return trim(std::string_view(start, static_cast<std::size_t>(end - start)));
}

// The value between two bars: trimmed, and empty for a lone "_".
std::string_view value_between(const char* start, const char* end) noexcept {
  const std::string_view value = trimmed(start, end);
  return value == "_" ? std::string_view() : value;
}

// The same where the byte at `end` may be read: the "_" test then reads the value's first
// byte without first asking whether there is one, a branch on the length that the processor
// would guess wrong for many values.
std::string_view value_before_readable(const char* start, const char* end) noexcept {
  const std::string_view value = trimmed(start, end);
  // Zero exactly for "_": length and first byte are both compared, with no branch between,
  // and the length is then kept or cleared with a mask rather than a choice to be guessed.
  const std::size_t other = (value.size() ^ 1u) |
                            static_cast<unsigned char>(*value.data() ^ '_');
  const std::size_t keep = other == 0 ? 0 : ~std::size_t{0};
  return std::string_view(value.data(), value.size() & keep);
}

// Calls `on_value` with each value of `line`, left to right. The text may be read up to
// `readable_end`.
template <class OnValue>
void for_each_value(std::string_view line, const char* readable_end, OnValue&& on_value) {
  const char* start = line.data();
  const char* const end = start + line.size();
#if defined(__SSE2__)
  // Every bar of 64 bytes at once: the search for a value's end then does not wait for the
  // search that found the previous one, which a search per value does. A block is read only
  // while more than 64 bytes remain before `readable_end`, so the byte at the end of the line
  // may be read too.
  for (const char* block = start; block < end && readable_end - block > 64; block += 64) {
    std::uint64_t bars = byte_mask64(block, '|');
    const bool last = end - block <= 64;
    if (last) bars &= ~std::uint64_t{0} >> (64 - (end - block));
    for (; bars != 0; bars &= bars - 1) {
      const char* bar = block + std::countr_zero(bars);
      on_value(value_before_readable(start, bar));
      start = bar + 1;
    }
    if (last) {
      on_value(value_before_readable(start, end));
      return;
    }
  }
#endif
  while (true) {
    const char* bar = find_byte(start, end, '|');
    on_value(value_between(start, bar));
    if (bar == end) return;
    start = bar + 1;
  }
}

}  // namespace

void split_values(std::string_view line, std::vector<std::string_view>& values,
                  const char* readable_end) {
  values.clear();
  const char* const line_end = line.data() + line.size();
  for_each_value(line, readable_end != nullptr ? readable_end : line_end,
                 [&](std::string_view value) { values.push_back(value); });
}

}  // namespace tarvik
