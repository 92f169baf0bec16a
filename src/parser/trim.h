#pragma once
// Trimming: removing Unicode White_Space from the ends of a line or value, and removing
// repeated markers ("[", "]", "IN[" ...) from one end. Only the ends are ever looked at.
#include <cstddef>
#include <string_view>

namespace tarvik {

// Byte length of the White_Space character that `s` begins / ends with; 0 when there is none.
// Safe on any bytes: a byte sequence that is not one of these characters is simply kept.
std::size_t leading_space_length(std::string_view s) noexcept;
std::size_t trailing_space_length(std::string_view s) noexcept;

// Removes every White_Space character (U+0009-000D, 0020, 0085, 00A0, 1680, 2000-200A, 2028,
// 2029, 202F, 205F, 3000) from both ends. The common case, a printable ASCII byte at each
// end, decides without a call.
inline std::string_view trim(std::string_view s) noexcept {
  auto plain = [](char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x80;
  };
  while (!s.empty() && !plain(s.front())) {
    const std::size_t n = leading_space_length(s);
    if (n == 0) break;
    s.remove_prefix(n);
  }
  while (!s.empty() && !plain(s.back())) {
    const std::size_t n = trailing_space_length(s);
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}

// Removes `marker` from the start (end) of `s` as often as it occurs there.
inline std::string_view strip_leading(std::string_view s, std::string_view marker) noexcept {
  while (s.starts_with(marker)) s.remove_prefix(marker.size());
  return s;
}
inline std::string_view strip_trailing(std::string_view s, std::string_view marker) noexcept {
  while (s.ends_with(marker)) s.remove_suffix(marker.size());
  return s;
}

// The usual unwrapping of a bracketed name: leading "[" then trailing "]" removed.
inline std::string_view strip_brackets(std::string_view s) noexcept {
  return strip_trailing(strip_leading(s, "["), "]");
}

}  // namespace tarvik
