#include "json/cell_rules.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "json/document.h"
#include "json/reader.h"
#include "json/writer.h"
#include "writer/writer.h"

namespace tarvik::json {
namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

bool all_digits(std::string_view text) noexcept {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

std::size_t digit_run(std::string_view text, std::size_t pos) noexcept {
  std::size_t end = pos;
  while (end < text.size() && is_digit(text[end])) ++end;
  return end - pos;
}

bool has_sign(std::string_view text) noexcept {
  return !text.empty() && (text.front() == '+' || text.front() == '-');
}

// An optional sign and one or more digits; nullopt when the magnitude leaves the range.
std::optional<std::int64_t> parse_integer(std::string_view text) noexcept {
  const bool negative = !text.empty() && text.front() == '-';
  std::string_view digits = has_sign(text) ? text.substr(1) : text;
  if (digits.empty() || !all_digits(digits)) return std::nullopt;
  std::uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  if (!negative) {
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > kMaxPositive + 1) return std::nullopt;
  // -(2^63) has no positive counterpart, so negate in unsigned arithmetic.
  return static_cast<std::int64_t>(~magnitude + 1);
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) noexcept {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// inf, infinity or nan in any letter case, after the sign.
bool is_special_float_word(std::string_view unsigned_text) noexcept {
  return equals_ignoring_case(unsigned_text, "inf") ||
         equals_ignoring_case(unsigned_text, "infinity") ||
         equals_ignoring_case(unsigned_text, "nan");
}

// digits [. digits] or . digits, then an optional exponent with at least one digit.
bool is_decimal_literal(std::string_view unsigned_text) noexcept {
  std::size_t pos = 0;
  const std::size_t whole = digit_run(unsigned_text, pos);
  pos += whole;
  std::size_t fraction = 0;
  if (pos < unsigned_text.size() && unsigned_text[pos] == '.') {
    fraction = digit_run(unsigned_text, pos + 1);
    pos += 1 + fraction;
  }
  if (whole == 0 && fraction == 0) return false;
  if (pos < unsigned_text.size() && (unsigned_text[pos] == 'e' || unsigned_text[pos] == 'E')) {
    ++pos;
    if (pos < unsigned_text.size() && (unsigned_text[pos] == '+' || unsigned_text[pos] == '-')) {
      ++pos;
    }
    const std::size_t exponent = digit_run(unsigned_text, pos);
    if (exponent == 0) return false;
    pos += exponent;
  }
  return pos == unsigned_text.size();
}

// from_chars reports a literal beyond the double range without a value. The decimal
// exponent of its first significant digit tells overflow (positive) from underflow.
bool overflows(std::string_view literal) noexcept {
  std::size_t pos = 0;
  long long leading_exponent = 0;
  bool seen_significant = false;
  long long integer_digits = 0;
  for (; pos < literal.size() && is_digit(literal[pos]); ++pos) {
    if (literal[pos] != '0') seen_significant = true;
    if (seen_significant) ++integer_digits;
  }
  if (seen_significant) {
    leading_exponent = integer_digits - 1;
  } else if (pos < literal.size() && literal[pos] == '.') {
    long long zeros = 0;
    for (++pos; pos < literal.size() && literal[pos] == '0'; ++pos) ++zeros;
    leading_exponent = -zeros - 1;
  }
  std::size_t e = literal.find_first_of("eE");
  if (e == std::string_view::npos) return leading_exponent > 0;
  std::string_view exponent = literal.substr(e + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (has_sign(exponent)) exponent.remove_prefix(1);
  long long value = 0;
  for (char c : exponent) {
    // Saturate: any exponent beyond a billion decides the direction on its own.
    if (value < 1'000'000'000) value = value * 10 + (c - '0');
  }
  return leading_exponent + (negative ? -value : value) > 0;
}

// False when the first character after JSON whitespace cannot begin any JSON value (or there
// is none), so that reading the text as JSON would certainly fail.
bool may_begin_json(std::string_view text) noexcept {
  for (char c : text) {
    switch (c) {
      case ' ':
      case '\t':
      case '\n':
      case '\r':
        continue;
      case '{':
      case '[':
      case '"':
      case '-':
      case 't':
      case 'f':
      case 'n':
        return true;
      default:
        return is_digit(c);
    }
  }
  return false;
}

// A JSON integer without sign or with "-", no leading zero, no spaces, at most 18 digits (so
// it fits a signed 64-bit integer), read as the JSON reader reads it; "-0", which the reader
// makes a double, is left to the reader.
std::optional<std::int64_t> plain_json_integer(std::string_view text) noexcept {
  const bool negative = text.starts_with('-');
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 18 || !all_digits(digits)) return std::nullopt;
  if (digits.front() == '0' && (digits.size() > 1 || negative)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return negative ? -value : value;
}

Value finite_or_null(double d) {
  if (std::isfinite(d)) return Value(d);
  return Value(nullptr);
}

// A decimal literal without exponent and with at most 15 digits, read exactly: its digits
// make an integer below 2^53 and its places after the point a power of ten below 10^23,
// both exact as doubles, so one division rounds correctly, as from_chars does.
std::optional<double> short_decimal(std::string_view text) noexcept {
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const bool negative = text.starts_with('-');
  if (has_sign(text)) text.remove_prefix(1);
  std::uint64_t digits = 0;
  int count = 0;
  int places = -1;  // digits after the point; -1 before the point is seen
  for (char c : text) {
    if (c == '.') {
      if (places >= 0) return std::nullopt;
      places = 0;
    } else if (is_digit(c)) {
      if (++count > 15) return std::nullopt;
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (places >= 0) ++places;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0) return std::nullopt;
  const double value = static_cast<double>(digits) / kPowersOfTen[places < 0 ? 0 : places];
  return negative ? -value : value;
}

Value decimal_cell(std::string_view text) {
  if (const std::optional<double> value = short_decimal(text)) return Value(*value);
  const bool negative = !text.empty() && text.front() == '-';
  // from_chars accepts a leading minus but not a plus.
  std::string_view literal = !text.empty() && text.front() == '+' ? text.substr(1) : text;
  double d = 0.0;
  auto [end, ec] = std::from_chars(literal.data(), literal.data() + literal.size(), d);
  if (ec == std::errc::result_out_of_range) {
    std::string_view unsigned_literal = has_sign(literal) ? literal.substr(1) : literal;
    if (overflows(unsigned_literal)) return Value(nullptr);
    return Value(negative ? -0.0 : 0.0);
  }
  if (ec != std::errc{} || end != literal.data() + literal.size()) return text_to_value(text);
  return finite_or_null(d);
}

}  // namespace

Value text_to_value(std::string_view text) {
  // Most cell texts are plain words or whole numbers: one look at the first character tells
  // a word, which no JSON value begins like, and a plain integer is read directly; only the
  // rest goes to the JSON reader.
  if (!may_begin_json(text)) return Value(text);
  if (auto integer = plain_json_integer(text)) return Value(*integer);
  auto parsed = read_json(text);
  if (parsed) return std::move(parsed).value();
  return Value(text);
}

std::optional<std::int64_t> integer_rule(std::string_view text) noexcept {
  return parse_integer(text);
}

bool is_plain_text(std::string_view text) noexcept { return !may_begin_json(text); }

Value integer_cell(std::string_view text) {
  if (auto n = parse_integer(text)) return Value(*n);
  return text_to_value(text);
}

Value float_cell(std::string_view text) {
  std::string_view unsigned_text = has_sign(text) ? text.substr(1) : text;
  if (is_special_float_word(unsigned_text)) return Value(nullptr);
  if (is_decimal_literal(unsigned_text)) return decimal_cell(text);
  return text_to_value(text);
}

Value typed_cell(const DslType& type, std::string_view text) {
  if (std::holds_alternative<dsl::Int>(type)) return integer_cell(text);
  if (std::holds_alternative<dsl::Float>(type)) return float_cell(text);
  return text_to_value(text);
}

std::string type_name(const DslType& type) { return type_word(type); }

std::string cell_text(const Value& value) {
  if (value.is_string()) return value.as_string();
  return write_json(value);
}

bool is_object_array(const Value& value) noexcept {
  return value.is_array() && !value.as_array().empty() && value.as_array().front().is_object();
}

DslType member_type(std::string_view key, const Value& value) {
  if (value.is_integer()) return dsl::Int{};
  if (value.is_double()) return dsl::Float{};
  if (value.is_object() || is_object_array(value)) {
    return dsl::Reference{std::string(key), "ID"};
  }
  return dsl::Str{};
}

}  // namespace tarvik::json
