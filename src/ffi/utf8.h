#pragma once
// Strict UTF-8 validation of the text that comes in through the C interface.
//
// Well-formed means the byte sequences of Unicode's table of well-formed UTF-8: no stray or
// missing continuation bytes, no overlong forms, no surrogates (U+D800..U+DFFF) and nothing
// above U+10FFFF. Header-only so the tests can check it directly; every symbol stays hidden.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarvik::utf8_detail {

inline constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// Returns the index of the first byte at or after `i` that is not ASCII (or `size`).
// Eight bytes at a time while they last, since most text is ASCII.
inline std::size_t skip_ascii(const unsigned char* bytes, std::size_t size,
                              std::size_t i) noexcept {
  while (size - i >= sizeof(std::uint64_t)) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if ((word & kHighBits) != 0) break;
    i += sizeof word;
  }
  while (i < size && bytes[i] < 0x80) ++i;
  return i;
}

inline bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The allowed range of the byte after a lead byte. It is narrower than 80..BF exactly where
// the lead byte alone would allow an overlong form (E0, F0), a surrogate (ED) or a code
// point above U+10FFFF (F4).
struct ByteRange {
  unsigned char low;
  unsigned char high;
};

inline ByteRange second_byte_range(unsigned char lead) noexcept {
  switch (lead) {
    case 0xE0:
      return {0xA0, 0xBF};
    case 0xED:
      return {0x80, 0x9F};
    case 0xF0:
      return {0x90, 0xBF};
    case 0xF4:
      return {0x80, 0x8F};
    default:
      return {0x80, 0xBF};
  }
}

// The length of the sequence a lead byte opens, or 0 for a byte that cannot lead one
// (a continuation byte, C0 and C1, which only start overlong forms, and F5..FF).
inline std::size_t sequence_length(unsigned char lead) noexcept {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The length of the well-formed multi-byte sequence at the start of `bytes`, or 0 when it
// is malformed or cut short by the end of the text.
inline std::size_t valid_sequence_length(const unsigned char* bytes,
                                         std::size_t available) noexcept {
  const std::size_t length = sequence_length(bytes[0]);
  if (length == 0 || length > available) return 0;
  const ByteRange second = second_byte_range(bytes[0]);
  if (bytes[1] < second.low || bytes[1] > second.high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (!is_continuation(bytes[k])) return 0;
  }
  return length;
}

}  // namespace tarvik::utf8_detail

namespace tarvik {

// True when `text` is well-formed UTF-8 (see above). The empty text is well formed.
inline bool is_valid_utf8(std::string_view text) noexcept {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (true) {
    i = utf8_detail::skip_ascii(bytes, size, i);
    if (i == size) return true;
    const std::size_t length = utf8_detail::valid_sequence_length(bytes + i, size - i);
    if (length == 0) return false;
    i += length;
  }
}

}  // namespace tarvik
