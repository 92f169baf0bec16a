#include "parser/trim.h"

namespace tarvik {
namespace {

bool is_ascii_space(unsigned char c) noexcept { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// Length of the multi-byte White_Space character spelled by the first `n` bytes at `p`, or 0.
// U+0085 and U+00A0 take two bytes; U+1680, U+2000-200A, U+2028, U+2029, U+202F, U+205F and
// U+3000 take three.
std::size_t multibyte_space(const unsigned char* p, std::size_t n) noexcept {
  if (n >= 2 && p[0] == 0xC2 && (p[1] == 0x85 || p[1] == 0xA0)) return 2;
  if (n < 3) return 0;
  switch (p[0]) {
    case 0xE1:
      return p[1] == 0x9A && p[2] == 0x80 ? 3 : 0;
    case 0xE2:
      if (p[1] == 0x80) {
        const unsigned char c = p[2];
        return (c >= 0x80 && c <= 0x8A) || c == 0xA8 || c == 0xA9 || c == 0xAF ? 3 : 0;
      }
      return p[1] == 0x81 && p[2] == 0x9F ? 3 : 0;
    case 0xE3:
      return p[1] == 0x80 && p[2] == 0x80 ? 3 : 0;
    default:
      return 0;
  }
}

const unsigned char* bytes(std::string_view s) noexcept {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

std::size_t leading_space_length(std::string_view s) noexcept {
  if (s.empty()) return 0;
  if (is_ascii_space(bytes(s)[0])) return 1;
  return multibyte_space(bytes(s), s.size());
}

// Looks back at most three bytes. Lead bytes 0xC2, 0xE1, 0xE2 and 0xE3 never occur inside
// another character, so a match there is a whole character in valid UTF-8.
std::size_t trailing_space_length(std::string_view s) noexcept {
  const std::size_t n = s.size();
  if (n == 0) return 0;
  const unsigned char* end = bytes(s) + n;
  if (is_ascii_space(end[-1])) return 1;
  if (n >= 2 && multibyte_space(end - 2, 2) == 2) return 2;
  if (n >= 3 && multibyte_space(end - 3, 3) == 3) return 3;
  return 0;
}

}  // namespace tarvik
