#include "json/writer.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "json/byte_scan.h"

namespace tarvik::json {
namespace {

// Moves past bytes that are written as they stand.
const char* skip_unescaped(const char* p, const char* end) noexcept {
  while (end - p >= 8 && byte_scan::has_json_special(byte_scan::load8(p)) == 0) p += 8;
  while (p != end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
  return p;
}

void append_escape(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  constexpr char kHex[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  out += "\\u00";
  out += kHex[byte >> 4];
  out += kHex[byte & 0xF];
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

void append_zeros(std::string& out, int count) {
  if (count > 0) out.append(static_cast<std::size_t>(count), '0');
}

// "12.5", "3.0", "1000000000000000.0", "0.00001": at least one digit after the point.
void append_positional(std::string& out, const Decimal& d) {
  const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
  if (d.exponent < 0) {
    out += "0.";
    append_zeros(out, -d.exponent - 1);
    out += digits;
    return;
  }
  const auto integral = static_cast<std::size_t>(d.exponent) + 1;
  if (digits.size() <= integral) {
    out += digits;
    append_zeros(out, static_cast<int>(integral - digits.size()));
    out += ".0";
    return;
  }
  out += digits.substr(0, integral);
  out += '.';
  out += digits.substr(integral);
}

// "1e+16", "1.5e-7": the first digit, the others after a point when there are any, then
// the exponent with its sign always written.
void append_scientific(std::string& out, const Decimal& d) {
  out += d.digits[0];
  if (d.count > 1) {
    out += '.';
    out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
  }
  out += d.exponent < 0 ? "e-" : "e+";
  append_int(out, std::abs(d.exponent));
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
void append_leaf(std::string& out, const Value& value) {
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
        } else if constexpr (std::is_same_v<T, Array>) {
          out += "[]";
        } else {
          out += "{}";
        }
      },
      value.storage());
}

// Writes the separator and, in an object, the key of the frame's next element, and returns
// that element; null (after writing the closing bracket) when the container is done.
const Value* advance(std::string& out, Frame& frame) {
  const Value& container = *frame.container;
  const bool is_array = container.is_array();
  if (frame.next == element_count(container)) {
    out += is_array ? ']' : '}';
    return nullptr;
  }
  if (frame.next > 0) out += ',';
  const std::size_t index = frame.next++;
  if (is_array) return &container.as_array()[index];
  const Object::Member& member =
      *(container.as_object().begin() + static_cast<std::ptrdiff_t>(index));
  append_string(out, member.first);
  out += ':';
  return &member.second;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out += '"';
  const char* p = text.data();
  const char* end = p + text.size();
  for (;;) {
    const char* run_end = skip_unescaped(p, end);
    out.append(p, run_end);
    if (run_end == end) break;
    append_escape(out, *run_end);
    p = run_end + 1;
  }
  out += '"';
}

void append_int(std::string& out, std::int64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void append_uint(std::string& out, std::uint64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

void append_double(std::string& out, double value) {
  // Callers turn non-finite values into null before writing; should one arrive anyway,
  // null keeps the text valid JSON.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (std::signbit(value)) out += '-';
  if (value == 0.0) {
    out += "0.0";
    return;
  }
  const Decimal decimal = shortest_decimal(std::fabs(value));
  if (decimal.exponent >= -5 && decimal.exponent <= 15) {
    append_positional(out, decimal);
  } else {
    append_scientific(out, decimal);
  }
}

// Walks the value with an explicit stack rather than recursion: values built in code have
// no depth limit, and a deep one must not overflow the call stack.
void append_json(std::string& out, const Value& value) {
  std::vector<Frame> open;
  const Value* next = &value;
  while (next != nullptr) {
    if ((next->is_array() || next->is_object()) && element_count(*next) > 0) {
      out += next->is_array() ? '[' : '{';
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

std::string write_json(const Value& value) {
  std::string out;
  append_json(out, value);
  return out;
}

}  // namespace tarvik::json
