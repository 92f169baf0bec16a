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

// Calls on_match(offset) for every `c` in [p, p + n), in order. One pass over a line finds
// all its separators, where a search per value would start over for each.
template <class OnMatch>
inline void for_each_byte(const char* p, std::size_t n, char c, OnMatch&& on_match) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  auto each_match = [&](std::size_t at, unsigned found) {
    while (found != 0) {
      on_match(at + static_cast<std::size_t>(std::countr_zero(found)));
      found &= found - 1;
    }
  };
  std::size_t i = 0;
  for (; n - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    each_match(i, static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted))));
  }
  if (i == n) return;
  // The last few bytes, copied out so that the load stays inside the text; the zero bytes
  // after them never match a separator, which is never NUL.
  alignas(16) char tail[16] = {};
  std::memcpy(tail, p + i, n - i);
  const __m128i block = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
  const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, wanted)));
  each_match(i, found & ((1u << (n - i)) - 1u));
#else
  for (std::size_t i = 0;; ++i) {
    const char* at = find_byte(p + i, p + n, c);
    if (at == p + n) return;
    i = static_cast<std::size_t>(at - p);
    on_match(i);
  }
#endif
}

}  // namespace tarvik
