#include "json/writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "json/byte_scan.h"

namespace tarvik::json {
namespace {

// Moves past bytes that are written as they stand.
const char* skip_unescaped(const char* p, const char* end) noexcept {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const unsigned special = byte_scan::json_special_mask16(p);
    if (special != 0) return p + std::countr_zero(special);
    p += 16;
  }
#endif
  while (end - p >= 8 && byte_scan::has_json_special(byte_scan::load8(p)) == 0) p += 8;
  while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return p;
}

// The escape of a byte that needs one: \" \\ \b \t \n \f \r, else \u00xx.
std::string_view short_escape(char c) noexcept {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return {};
  }
}

constexpr std::size_t kLongEscape = 6;  // \u00xx

// The length of `text` once escaped, without the quotes.
std::size_t escaped_size(std::string_view text) noexcept {
  std::size_t size = text.size();
  const char* p = text.data();
  const char* const end = p + text.size();
  while ((p = skip_unescaped(p, end)) != end) {
    const std::string_view escape = short_escape(*p);
    size += (escape.empty() ? kLongEscape : escape.size()) - 1;
    ++p;
  }
  return size;
}

// Writes `text` escaped at `to`, which has room for escaped_size(text) bytes.
char* write_escaped(char* to, std::string_view text) noexcept {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (true) {
    const char* run_end = skip_unescaped(p, end);
    copy_text(to, p, static_cast<std::size_t>(run_end - p));
    to += run_end - p;
    if (run_end == end) return to;
    const std::string_view escape = short_escape(*run_end);
    if (!escape.empty()) {
      copy_text(to, escape.data(), escape.size());
      to += escape.size();
    } else {
      constexpr char kHex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(*run_end);
      const char code[kLongEscape] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      copy_text(to, code, kLongEscape);
      to += kLongEscape;
    }
    p = run_end + 1;
  }
}

// "text" at `to`, which has room for escaped_size + 2 bytes. Most texts need no escape, and
// are then copied whole.
char* write_quoted(char* to, std::string_view text, std::size_t escaped) noexcept {
  *to++ = '"';
  if (escaped == text.size()) {
    copy_text(to, text.data(), text.size());
    to += text.size();
  } else {
    to = write_escaped(to, text);
  }
  *to++ = '"';
  return to;
}

// A double's shortest round-trip digits and the decimal exponent of the first of them:
// the value is d.ddd x 10^exponent.
struct Decimal {
  char digits[24];
  int count = 0;
  int exponent = 0;
};

// Takes the digits apart from to_chars' shortest scientific form, "d.ddde+xx" (no sign:
// the caller passes the magnitude).
Decimal shortest_decimal(double magnitude) noexcept {
  char text[40];
  const char* end =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific).ptr;
  Decimal decimal;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p != '.') decimal.digits[decimal.count++] = *p;
  }
  ++p;  // 'e'
  const bool negative = *p == '-';
  std::from_chars(p + 1, end, decimal.exponent);
  if (negative) decimal.exponent = -decimal.exponent;
  return decimal;
}

char* put_text(char* to, std::string_view text) noexcept {
  copy_text(to, text.data(), text.size());
  return to + text.size();
}

// "1e+16", "1.5e-7": the first digit, the others after a point when there are any, then
// the exponent with its sign always written.
char* put_scientific(char* to, const Decimal& d) noexcept {
  *to++ = d.digits[0];
  if (d.count > 1) {
    *to++ = '.';
    to = put_text(to, std::string_view(d.digits + 1, static_cast<std::size_t>(d.count - 1)));
  }
  to = put_text(to, d.exponent < 0 ? "e-" : "e+");
  return std::to_chars(to, to + 8, std::abs(d.exponent)).ptr;
}

// Most doubles in documents are short decimals (prices, measures): their shortest digits are
// found without the general algorithm. For k = 0, 1, ... the magnitude times 10^k rounds to
// an integer m, and m / 10^k is checked to read back as the magnitude (m below 2^53 and
// 10^k exact, so that one division rounds as a reader would). With at most 15 significant
// digits the decimals of k places lie more than 4 ulps apart, so at most one of them reads
// back as the magnitude, and the first k that has one gives the shortest digits, the same
// that to_chars finds. Null when the digits would be more than 15: to_chars then decides.
char* put_short_positional(char* to, double magnitude) noexcept {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Digits before the point (0 below 1) and zeros after it before the first significant one.
  int whole_digits = 0;
  while (whole_digits < 16 && magnitude >= kPowersOfTen[whole_digits]) ++whole_digits;
  int leading_zeros = 0;
  if (whole_digits == 0) {
    while (leading_zeros < 5 && magnitude * kPowersOfTen[leading_zeros + 1] < 1.0) ++leading_zeros;
  }
  const int most_places = leading_zeros + 15 - whole_digits;
  for (int places = 0; places <= most_places; ++places) {
    const double scaled = magnitude * kPowersOfTen[places];
    const double whole = std::nearbyint(scaled);
    if (whole >= 9007199254740992.0) return nullptr;  // 2^53
    if (whole / kPowersOfTen[places] != magnitude) continue;
    char digits[24];
    const auto m = static_cast<std::uint64_t>(whole);
    char* digits_end = std::to_chars(digits, digits + sizeof digits, m).ptr;
    const auto count = static_cast<int>(digits_end - digits);
    if (places == 0) {
      to = put_text(to, std::string_view(digits, static_cast<std::size_t>(count)));
      return put_text(to, ".0");
    }
    if (count <= places) {
      to = put_text(to, "0.");
      for (int i = count; i < places; ++i) *to++ = '0';
      return put_text(to, std::string_view(digits, static_cast<std::size_t>(count)));
    }
    const auto point = static_cast<std::size_t>(count - places);
    to = put_text(to, std::string_view(digits, point));
    *to++ = '.';
    return put_text(to, std::string_view(digits + point, static_cast<std::size_t>(places)));
  }
  return nullptr;
}

// The longest text a double, an int64_t or a uint64_t is written as: "-1.2345678901234567e+308"
// or "-0.0000" and 17 digits are 24 characters.
constexpr std::size_t kNumberRoom = 32;

// Writes `value` at `to` (kNumberRoom bytes) as the document JSON writes doubles.
char* put_double(char* to, double value) noexcept {
  char* const end = to + kNumberRoom;
  // Callers turn non-finite values into null before writing; should one arrive anyway,
  // null keeps the text valid JSON.
  if (!std::isfinite(value)) return put_text(to, "null");
  if (std::signbit(value)) *to++ = '-';
  if (value == 0.0) return put_text(to, "0.0");
  const double magnitude = std::fabs(value);
  // The first significant digit has an exponent from -5 to 15 exactly when the magnitude is
  // at least the double nearest 1e-5 and below 1e16: no other double's shortest digits round
  // across either bound, since they must read back as the same double. Those are written
  // positionally, which to_chars does directly, but for the ".0" of a whole number.
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    if (char* written = put_short_positional(to, magnitude)) return written;
    char* const start = to;
    to = std::to_chars(to, end, magnitude, std::chars_format::fixed).ptr;
    if (std::find(start, to, '.') == to) to = put_text(to, ".0");
    return to;
  }
  return put_scientific(to, shortest_decimal(magnitude));
}

template <class Integer>
char* put_integer(char* to, Integer value) noexcept {
  return std::to_chars(to, to + kNumberRoom, value).ptr;
}

// One array or object being written, and the index of the element to write next.
struct Frame {
  const Value* container;
  std::size_t next;
};

std::size_t element_count(const Value& container) {
  return container.is_array() ? container.as_array().size() : container.as_object().size();
}

// Writes a value that is not a non-empty container.
void append_leaf(TextBuffer& out, const Value& value) {
  std::visit(
      [&out](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out.put("null");
        } else if constexpr (std::is_same_v<T, bool>) {
          out.put(v ? "true" : "false");
        } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t>) {
          out.commit(put_integer(out.room(kNumberRoom), v));
        } else if constexpr (std::is_same_v<T, double>) {
          out.commit(put_double(out.room(kNumberRoom), v));
        } else if constexpr (std::is_same_v<T, std::string>) {
          append_string(out, v);
        } else if constexpr (std::is_same_v<T, Array>) {
          out.put("[]");
        } else {
          out.put("{}");
        }
      },
      value.storage());
}

// Writes the separator and, in an object, the key of the frame's next element, and returns
// that element; null (after writing the closing bracket) when the container is done.
const Value* advance(TextBuffer& out, Frame& frame) {
  const Value& container = *frame.container;
  const bool is_array = container.is_array();
  if (frame.next == element_count(container)) {
    out.put(is_array ? ']' : '}');
    return nullptr;
  }
  if (frame.next > 0) out.put(',');
  const std::size_t index = frame.next++;
  if (is_array) return &container.as_array()[index];
  const Object::Member& member =
      *(container.as_object().begin() + static_cast<std::ptrdiff_t>(index));
  append_string(out, member.first);
  out.put(':');
  return &member.second;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  const std::size_t escaped = escaped_size(text);
  const std::size_t at = out.size();
  out.resize(at + escaped + 2);
  write_quoted(out.data() + at, text, escaped);
}

void append_escaped_string(TextBuffer& out, std::string_view text) {
  const std::size_t escaped = escaped_size(text);
  out.commit(write_quoted(out.room(escaped + 2), text, escaped));
}

void append_int(std::string& out, std::int64_t value) {
  char text[kNumberRoom];
  out.append(text, put_integer(text, value));
}

void append_uint(std::string& out, std::uint64_t value) {
  char text[kNumberRoom];
  out.append(text, put_integer(text, value));
}

void append_double(std::string& out, double value) {
  char text[kNumberRoom];
  out.append(text, put_double(text, value));
}

// Walks the value with an explicit stack rather than recursion: values built in code have
// no depth limit, and a deep one must not overflow the call stack.
void append_json(TextBuffer& out, const Value& value) {
  std::vector<Frame> open;
  const Value* next = &value;
  while (next != nullptr) {
    prefetch_following(*next);
    if ((next->is_array() || next->is_object()) && element_count(*next) > 0) {
      out.put(next->is_array() ? '[' : '{');
      open.push_back(Frame{next, 0});
    } else {
      append_leaf(out, *next);
    }
    next = nullptr;
    while (next == nullptr && !open.empty()) {
      next = advance(out, open.back());
      if (next == nullptr) open.pop_back();
    }
  }
}

void append_json(std::string& out, const Value& value) {
  // A lone scalar, the usual cell text, is written without a buffer.
  if (!value.is_array() && !value.is_object()) {
    std::visit(
        [&out](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::nullptr_t>) {
            out += "null";
          } else if constexpr (std::is_same_v<T, bool>) {
            out += v ? "true" : "false";
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            append_int(out, v);
          } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            append_uint(out, v);
          } else if constexpr (std::is_same_v<T, double>) {
            append_double(out, v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            append_string(out, v);
          }
        },
        value.storage());
    return;
  }
  TextAppender text(out);
  append_json(text, value);
}

std::string write_json(const Value& value) {
  std::string out;
  append_json(out, value);
  return out;
}

}  // namespace tarvik::json
