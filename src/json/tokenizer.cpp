#include "json/tokenizer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

#include "json/byte_scan.h"

namespace tarvik::json {
namespace {

bool is_plain_ascii(unsigned char c) noexcept {
  return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Skips string bytes that need no attention: printable ASCII other than `"` and `\`.
// Eight bytes at a time while they last, since most string text is plain.
const char* skip_plain_ascii(const char* p, const char* end) noexcept {
  while (end - p >= 8) {
    const std::uint64_t word = byte_scan::load8(p);
    if ((byte_scan::has_json_special(word) | (word & byte_scan::kHighBits)) != 0) break;
    p += 8;
  }
  while (p != end && is_plain_ascii(static_cast<unsigned char>(*p))) ++p;
  return p;
}

bool in_range(unsigned char c, unsigned char low, unsigned char high) noexcept {
  return c >= low && c <= high;
}

// Length of the well-formed UTF-8 sequence at p (which starts with a byte >= 0x80), or 0.
// Overlong forms, surrogates and code points above U+10FFFF are not well-formed.
std::size_t utf8_sequence_length(const char* p, const char* end) noexcept {
  auto byte = [&](std::ptrdiff_t i) { return static_cast<unsigned char>(p[i]); };
  const std::ptrdiff_t left = end - p;
  const unsigned char lead = byte(0);
  if (in_range(lead, 0xC2, 0xDF)) {
    return left >= 2 && in_range(byte(1), 0x80, 0xBF) ? 2 : 0;
  }
  if (in_range(lead, 0xE0, 0xEF)) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return left >= 3 && in_range(byte(1), low, high) && in_range(byte(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in_range(lead, 0xF0, 0xF4)) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return left >= 4 && in_range(byte(1), low, high) && in_range(byte(2), 0x80, 0xBF) &&
                   in_range(byte(3), 0x80, 0xBF)
               ? 4
               : 0;
  }
  return 0;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The character a one-letter escape stands for; 0 when `letter` names no such escape.
char simple_escape(char letter) noexcept {
  switch (letter) {
    case '"':
    case '\\':
    case '/':
      return letter;
    case 'b':
      return '\b';
    case 'f':
      return '\f';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return 0;
  }
}

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(const char* p, const char* end) noexcept {
  return p != end && *p >= '0' && *p <= '9';
}

const char* skip_digits(const char* p, const char* end) noexcept {
  while (is_digit(p, end)) ++p;
  return p;
}

// The parts of a number token that its conversion needs.
struct NumberSyntax {
  bool negative = false;
  const char* int_begin = nullptr;  // the integer part's digits
  const char* int_end = nullptr;
  const char* fraction_end = nullptr;  // == int_end without a fraction
  const char* exponent = nullptr;      // the exponent's sign or first digit; null without one
  bool integral() const noexcept { return fraction_end == int_end && exponent == nullptr; }
};

// Checks `-? (0 | [1-9][0-9]*) (. [0-9]+)? ([eE] [+-]? [0-9]+)?` at p and moves p past it.
// On failure p is left where the grammar broke.
bool scan_number(const char*& p, const char* end, NumberSyntax& syntax) noexcept {
  if (p != end && *p == '-') {
    syntax.negative = true;
    ++p;
  }
  syntax.int_begin = p;
  if (!is_digit(p, end)) return false;
  p = *p == '0' ? p + 1 : skip_digits(p, end);
  syntax.int_end = p;
  if (p != end && *p == '.') {
    ++p;
    if (!is_digit(p, end)) return false;
    p = skip_digits(p, end);
  }
  syntax.fraction_end = p;
  if (p != end && (*p == 'e' || *p == 'E')) {
    syntax.exponent = ++p;
    if (p != end && (*p == '+' || *p == '-')) ++p;
    if (!is_digit(p, end)) return false;
    p = skip_digits(p, end);
  }
  return true;
}

// The integer part as uint64, or false when it does not fit.
bool digits_to_uint64(const char* p, const char* end, std::uint64_t& out) noexcept {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (; p != end; ++p) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (value > (kMax - digit) / 10) return false;
    value = value * 10 + digit;
  }
  out = value;
  return true;
}

// The exponent's value, saturated far beyond any that matters for a double.
long long exponent_value(const char* p, const char* end) noexcept {
  constexpr long long kCap = 1'000'000'000'000LL;
  const bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  long long value = 0;
  for (; p != end; ++p) value = std::min(kCap, value * 10 + (*p - '0'));
  return negative ? -value : value;
}

// The decimal exponent of the first significant digit of a number token that is not zero.
// A double is out of range only when this is above 308 or below -324, so its sign tells
// overflow from underflow with a wide margin.
long long decimal_magnitude(const NumberSyntax& syntax, const char* end) noexcept {
  long long first_digit = 0;
  if (*syntax.int_begin != '0') {
    first_digit = syntax.int_end - syntax.int_begin - 1;
  } else {
    const char* p = syntax.int_end + 1;  // past the point: the integer part is "0"
    while (p < syntax.fraction_end && *p == '0') ++p;
    first_digit = -(p - syntax.int_end);
  }
  return first_digit + (syntax.exponent ? exponent_value(syntax.exponent, end) : 0);
}

enum class DoubleRange { Fits, TooLarge };

// A number token as a double. A value too large for a double is refused (the writer could
// not write it back as a number); one too small for it reads as zero of its sign.
DoubleRange token_to_double(const char* begin, const char* end, double& out) noexcept {
  // The grammar is already checked, and every JSON number is a full from_chars token.
  if (std::from_chars(begin, end, out).ec != std::errc::result_out_of_range) {
    return DoubleRange::Fits;
  }
  NumberSyntax syntax;
  const char* p = begin;
  scan_number(p, end, syntax);
  if (decimal_magnitude(syntax, end) > 0) return DoubleRange::TooLarge;
  out = syntax.negative ? -0.0 : 0.0;
  return DoubleRange::Fits;
}

}  // namespace

bool Tokenizer::fail_at(JsonFault fault, const char* where) noexcept {
  if (!failed_) {
    failed_ = true;
    fault_ = fault;
    fault_at_ = where;
  }
  return false;
}

bool Tokenizer::fail_key(JsonFault fault, std::string_view key) {
  if (!failed_) fault_detail_.assign(key);
  return fail(fault);
}

JsonError Tokenizer::error() const {
  const char* where = failed_ ? fault_at_ : p_;
  return make_error(fault_, static_cast<std::size_t>(where - begin_), fault_detail_);
}

// Moves over plain bytes and well-formed UTF-8 sequences; stops at `"`, `\`, a control
// character or the end.
bool Tokenizer::scan_plain_run() noexcept {
  for (;;) {
    p_ = skip_plain_ascii(p_, end_);
    if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x80) return true;
    const std::size_t length = utf8_sequence_length(p_, end_);
    if (length == 0) return fail(JsonFault::InvalidUtf8);
    p_ += length;
  }
}

bool Tokenizer::read_string(std::string_view& text, std::string& scratch) {
  const char* start = ++p_;
  if (!scan_plain_run()) return false;
  if (p_ != end_ && *p_ == '"') {
    text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    return true;
  }
  scratch.assign(start, p_);
  if (!decode_rest(&scratch)) return false;
  text = scratch;
  return true;
}

bool Tokenizer::read_string(std::string& out) {
  const char* start = ++p_;
  if (!scan_plain_run()) return false;
  out.assign(start, p_);
  return decode_rest(&out);
}

bool Tokenizer::skip_string() noexcept {
  ++p_;
  return scan_plain_run() && decode_rest(nullptr);
}

// Continues a string after its first run of plain text, up to and past the closing quote.
// Text goes to `out` unless it is null (the string is only being checked).
bool Tokenizer::decode_rest(std::string* out) {
  for (;;) {
    if (p_ == end_) return fail(JsonFault::UnexpectedEnd);
    const char c = *p_;
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c != '\\') return fail(JsonFault::ControlCharacterInString);
    if (!decode_escape(out)) return false;
    const char* start = p_;
    if (!scan_plain_run()) return false;
    if (out != nullptr) out->append(start, p_);
  }
}

// Four hex digits; the caller reports a failure at the escape's backslash.
bool Tokenizer::read_hex4(std::uint32_t& unit) noexcept {
  if (end_ - p_ < 4) return false;
  unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_digit(p_[i]);
    if (digit < 0) return false;
    unit = unit * 16 + static_cast<std::uint32_t>(digit);
  }
  p_ += 4;
  return true;
}

// One escape, starting at its backslash, where its faults are reported. A \u escape of a
// high surrogate must be followed at once by a \u escape of a low surrogate; the pair
// stands for one code point.
bool Tokenizer::decode_escape(std::string* out) {
  const char* start = p_;
  ++p_;
  if (p_ == end_) return fail(JsonFault::UnexpectedEnd);
  const char letter = *p_++;
  if (letter != 'u') {
    const char simple = simple_escape(letter);
    if (simple == 0) return fail_at(JsonFault::InvalidEscape, start);
    if (out != nullptr) *out += simple;
    return true;
  }
  std::uint32_t unit = 0;
  if (!read_hex4(unit)) return fail_at(JsonFault::InvalidEscape, start);
  if (unit >= 0xDC00 && unit <= 0xDFFF) return fail_at(JsonFault::LoneSurrogate, start);
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    std::uint32_t low = 0;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
      return fail_at(JsonFault::LoneSurrogate, start);
    }
    p_ += 2;
    if (!read_hex4(low)) return fail_at(JsonFault::InvalidEscape, p_ - 2);
    if (low < 0xDC00 || low > 0xDFFF) return fail_at(JsonFault::LoneSurrogate, start);
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  if (out != nullptr) append_utf8(*out, unit);
  return true;
}

bool Tokenizer::skip_number() noexcept {
  NumberSyntax syntax;
  return scan_number(p_, end_, syntax) || fail(JsonFault::InvalidNumber);
}

bool Tokenizer::read_number(Number& out) noexcept {
  const char* start = p_;
  NumberSyntax syntax;
  if (!scan_number(p_, end_, syntax)) return fail(JsonFault::InvalidNumber);
  std::uint64_t magnitude = 0;
  // `-0` is not an integer: it reads as negative zero, so no sign is lost.
  const bool negative_zero = syntax.negative && *syntax.int_begin == '0';
  if (!syntax.integral() || negative_zero ||
      !digits_to_uint64(syntax.int_begin, syntax.int_end, magnitude)) {
    return read_double(start, out);
  }
  constexpr auto kSignedMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (!syntax.negative) {
    if (magnitude <= kSignedMax) {
      out.kind = Number::Kind::Signed;
      out.i = static_cast<std::int64_t>(magnitude);
    } else {
      out.kind = Number::Kind::Unsigned;
      out.u = magnitude;
    }
    return true;
  }
  if (magnitude > kSignedMax + 1) return read_double(start, out);
  out.kind = Number::Kind::Signed;
  // Negating in unsigned arithmetic reaches INT64_MIN without signed overflow.
  out.i = static_cast<std::int64_t>(~magnitude + 1);
  return true;
}

// The token [start, p_), already checked against the grammar, as a double.
bool Tokenizer::read_double(const char* start, Number& out) noexcept {
  out.kind = Number::Kind::Double;
  switch (token_to_double(start, p_, out.d)) {
    case DoubleRange::Fits:
      return true;
    case DoubleRange::TooLarge:
      return fail_at(JsonFault::NumberOutOfRange, start);
  }
  return false;
}

bool Tokenizer::read_literal(std::string_view word) noexcept {
  if (static_cast<std::size_t>(end_ - p_) < word.size() ||
      std::memcmp(p_, word.data(), word.size()) != 0) {
    return fail(JsonFault::UnexpectedCharacter);
  }
  p_ += word.size();
  return true;
}

}  // namespace tarvik::json
