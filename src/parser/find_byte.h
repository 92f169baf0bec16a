#pragma once
// Finding one byte in text, sixteen bytes at a time where the processor compares sixteen at
// once (SSE2, which every x86-64 processor has), else eight at a time in a 64-bit word.
// Lines and values are mostly short, and a library search per line or value costs more in
// its call than the bytes it skips.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvik {

// The first `c` in [p, end), or `end` when there is none. Reads nothing outside [p, end).
inline const char* find_byte(const char* p, const char* end, char c) noexcept {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned found =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
    if (found != 0) return p + std::countr_zero(found);
    p += 16;
  }
#endif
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

#if defined(__SSE2__)
// One bit per byte of the 64 at `p`, set where the byte is `c`.
inline std::uint64_t byte_mask64(const char* p, char c) noexcept {
  const __m128i wanted = _mm_set1_epi8(c);
  std::uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
    mask |= std::uint64_t{found} << (16 * i);
  }
  return mask;
}
#endif

}  // namespace tarvik
