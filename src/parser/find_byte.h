#pragma once
// Finding one byte in text, eight bytes at a time. Lines and values are mostly short, and a
// library search per line or value costs more in its call than the bytes it skips.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvik {

// The first `c` in [p, end), or `end` when there is none.
inline const char* find_byte(const char* p, const char* end, char c) noexcept {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const std::uint64_t pattern = kOnes * static_cast<unsigned char>(c);
  // The word test reads the lowest address from the lowest bits: little-endian only.
  while (std::endian::native == std::endian::little && end - p >= 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const std::uint64_t x = word ^ pattern;
    // The lowest flagged byte is the first match; the flags above it may be false.
    const std::uint64_t found = (x - kOnes) & ~x & kHighBits;
    if (found != 0) return p + std::countr_zero(found) / 8;
    p += 8;
  }
  while (p != end && *p != c) ++p;
  return p;
}

}  // namespace tarvik
