#pragma once
// The compact JSON writer: no whitespace, the exact escapes and number forms callers rely on.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/byte_scan.h"
#include "json/value.h"
#include "writer/text_buffer.h"

namespace tarvik::json {

// Compact: no whitespace; object members in the object's (ascending key) order. Any depth:
// the writer does not recurse.
void append_json(std::string& out, const Value& value);
void append_json(TextBuffer& out, const Value& value);
std::string write_json(const Value& value);

// Between double quotes, with \" \\ \b \t \n \f \r and \u00xx for the other controls.
// For a TextBuffer: below, inline.
void append_string(std::string& out, std::string_view text);
void append_int(std::string& out, std::int64_t value);
void append_uint(std::string& out, std::uint64_t value);
// Shortest round-trip digits; positional for exponents -5..15 ("12.5", "3.0", "0.00001"),
// else "1.5e-7", "1e+16"; zero as "0.0" and "-0.0". Callers turn non-finite values into null
// before writing; one that arrives anyway is written as null, so the text stays JSON.
void append_double(std::string& out, double value);

// The general case of append_string: any length, escapes written.
void append_escaped_string(TextBuffer& out, std::string_view text);

// The longest text that append_string checks and copies without a loop.
inline constexpr std::size_t kShortText = 32;

// Inline: record writers call it for every value, and most values are short and need no
// escape, so they are quoted and copied at once.
[[gnu::always_inline]] inline void append_string(TextBuffer& out, std::string_view text) {
  if (text.size() <= kShortText && !byte_scan::short_text_may_need_escape(text)) {
    char* p = out.room(text.size() + 2);
    *p = '"';
    copy_text(p + 1, text.data(), text.size());
    p[text.size() + 1] = '"';
    out.commit(p + text.size() + 2);
    return;
  }
  append_escaped_string(out, text);
}

// append_string for a text whose first 16 bytes may be read even when it is shorter: a text
// inside a longer input, or a std::string (below). A short text is then checked and copied with
// one load and one store whatever its length. A copy sized to the text branches on the
// length, and the lengths of a record's values vary too much for the processor to guess them.
[[gnu::always_inline]] inline void append_string_with_slack(TextBuffer& out,
                                                            std::string_view text) {
#if defined(__SSE2__)
  constexpr std::size_t kBlock = 16;
  const std::size_t n = text.size();
  if (n <= kBlock) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
    const unsigned in_text = (1u << n) - 1;
    if ((byte_scan::json_special_mask16(block) & in_text) == 0) {
      char* p = out.room(kBlock + 2);
      *p = '"';
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 1), block);
      p[n + 1] = '"';
      out.commit(p + n + 2);
      return;
    }
  }
#endif
  append_string(out, text);
}

// The model and JSON values hold std::string. libstdc++ keeps a string of up to 15 bytes in a
// 16-byte buffer inside the object and a longer one in a block of more than 16 bytes, so the 16
// bytes at data() can always be read.
[[gnu::always_inline]] inline void append_string(TextBuffer& out, const std::string& text) {
#if defined(__GLIBCXX__)
  append_string_with_slack(out, text);
#else
  append_string(out, std::string_view(text));
#endif
}

}  // namespace tarvik::json
