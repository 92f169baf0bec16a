#pragma once
// Word-at-a-time tests for the string scanners of the JSON reader and writer: most string
// text needs no attention, so it is checked eight bytes at a time, or sixteen where the
// processor compares sixteen at once (SSE2, which every x86-64 processor has).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// One bit per byte of the sixteen in `block`, set where the byte is `"`, `\` or a control
// character below U+0020.
inline unsigned json_special_mask16(__m128i block) noexcept {
  const __m128i below_space = _mm_set1_epi8(0x1F);
  // Unsigned: a byte is at most 0x1F exactly when max(byte, 0x1F) is 0x1F.
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(block, below_space), below_space);
  const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
  const __m128i backslash = _mm_cmpeq_epi8(block, _mm_set1_epi8('\\'));
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(control, _mm_or_si128(quote, backslash))));
}

inline unsigned json_special_mask16(const char* p) noexcept {
  return json_special_mask16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
#endif

// Whether a text of at most 32 bytes may hold a byte that needs an escape, without a loop:
// loads that may overlap, each tested at once. Below 16 bytes, words of eight (or four) bytes
// are tested for a byte below 0x23 or a backslash; that also flags " " and "!", which then
// take the exact path.
[[gnu::always_inline]] inline bool short_text_may_need_escape(std::string_view text) noexcept {
  const char* p = text.data();
  const std::size_t n = text.size();
  auto flagged = [](std::uint64_t word) {
    return (has_byte_below(word, 0x23) | has_byte(word, '\\')) != 0;
  };
  if (n >= 16) {
#if defined(__SSE2__)
    return (json_special_mask16(p) | json_special_mask16(p + n - 16)) != 0;
#else
    return flagged(load8(p)) || flagged(load8(p + 8)) ||
           flagged(load8(p + n - 16)) || flagged(load8(p + n - 8));
#endif
  }
  if (n >= 8) return flagged(load8(p)) || flagged(load8(p + n - 8));
  std::uint64_t word = 0x4141414141414141ULL;  // "A"s: never flagged
  if (n >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, p, sizeof head);
    std::memcpy(&tail, p + n - 4, sizeof tail);
    word = static_cast<std::uint64_t>(tail) << 32 | head;
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      word = (word << 8) | static_cast<unsigned char>(p[i]);
    }
  }
  return flagged(word);
}

}  // namespace tarvik::json::byte_scan
