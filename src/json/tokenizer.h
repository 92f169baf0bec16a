#pragma once
// The one JSON tokenizer that both readers (the generic value reader and the structured-form
// reader) walk. It knows tokens, not values: each reader decides what may follow what and
// builds its own result straight from the tokens, so no intermediate tree is needed.
//
// Every read_* and skip_* starts at the token's first byte, as returned by peek(), and
// leaves the cursor just past the token. A failing call returns false and records the
// first fault and where it happened; error() turns that into a JsonError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_error.h"

namespace tarvik::json {

// A JSON number as read: integers that fit int64 are Signed, other integers that fit
// uint64 are Unsigned, everything else (fractions, exponents, larger integers, `-0`) Double.
struct Number {
  enum class Kind { Signed, Unsigned, Double };
  Kind kind = Kind::Signed;
  std::int64_t i = 0;
  std::uint64_t u = 0;
  double d = 0.0;
};

// A number token starts with a minus sign or a digit.
inline bool starts_number(char c) noexcept { return c == '-' || (c >= '0' && c <= '9'); }

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) noexcept
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  // Skips JSON whitespace and returns the next byte without consuming it; '\0' at the end.
  // A NUL byte in the text is never valid outside strings, so callers treat both alike.
  char peek() noexcept {
    skip_whitespace();
    return p_ == end_ ? '\0' : *p_;
  }

  // Skips whitespace; true when nothing but whitespace was left.
  bool at_end() noexcept {
    skip_whitespace();
    return p_ == end_;
  }

  // Skips whitespace and consumes `c` if it comes next; records no fault either way.
  bool consume(char c) noexcept {
    if (peek() != c) return false;
    ++p_;
    return true;
  }

  // Like consume, but a different byte is a fault.
  bool expect(char c) noexcept { return consume(c) || fail_here(); }

  // A string token. `text` views the input when the string holds no escapes; otherwise the
  // string is decoded into `scratch` and `text` views that.
  bool read_string(std::string_view& text, std::string& scratch);
  // A string token decoded into `out` (replacing its content).
  bool read_string(std::string& out);
  // Checks a string token (escapes, surrogates, UTF-8) without keeping its text.
  bool skip_string() noexcept;

  bool read_number(Number& out) noexcept;
  // Checks a number token against the grammar without converting it.
  bool skip_number() noexcept;

  // One of the words true, false, null, spelled exactly.
  bool read_literal(std::string_view word) noexcept;

  // Records `fault` at the cursor (unless a fault is already recorded); returns false.
  bool fail(JsonFault fault) noexcept { return fail_at(fault, p_); }
  bool fail_at(JsonFault fault, const char* where) noexcept;
  // UnexpectedEnd when the text is used up, else UnexpectedCharacter.
  bool fail_here() noexcept {
    return fail(p_ == end_ ? JsonFault::UnexpectedEnd : JsonFault::UnexpectedCharacter);
  }
  // A shape fault about a named key, kept for the error text.
  bool fail_key(JsonFault fault, std::string_view key);

  std::size_t offset() const noexcept { return static_cast<std::size_t>(p_ - begin_); }
  const char* position() const noexcept { return p_; }
  JsonError error() const;

 private:
  void skip_whitespace() noexcept {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  bool scan_plain_run() noexcept;
  bool decode_rest(std::string* out);
  bool decode_escape(std::string* out);
  bool read_hex4(std::uint32_t& unit) noexcept;
  bool read_double(const char* start, Number& out) noexcept;

  const char* begin_;
  const char* p_;
  const char* end_;
  bool failed_ = false;
  JsonFault fault_ = JsonFault::UnexpectedEnd;
  const char* fault_at_ = nullptr;
  std::string fault_detail_;
};

}  // namespace tarvik::json
