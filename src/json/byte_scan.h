#pragma once
// Word-at-a-time tests for the string scanners of the JSON reader and writer: most string
// text needs no attention, so it is checked eight bytes at a time.
#include <cstdint>
#include <cstring>

namespace tarvik::json::byte_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

inline std::uint64_t load8(const char* p) noexcept {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Nonzero when some byte of `word` is below `n` (n <= 128). Exact as a yes/no answer: a
// borrow only starts at a byte that really is below `n`.
constexpr std::uint64_t has_byte_below(std::uint64_t word, std::uint8_t n) noexcept {
  return (word - kOnes * n) & ~word & kHighBits;
}

constexpr std::uint64_t has_byte(std::uint64_t word, char c) noexcept {
  return has_byte_below(word ^ (kOnes * static_cast<std::uint8_t>(c)), 1);
}

// Nonzero when some byte of `word` is `"`, `\` or a control character below U+0020.
constexpr std::uint64_t has_json_special(std::uint64_t word) noexcept {
  return has_byte(word, '"') | has_byte(word, '\\') | has_byte_below(word, 0x20);
}

}  // namespace tarvik::json::byte_scan
