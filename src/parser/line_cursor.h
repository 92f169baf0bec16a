#pragma once
// The input seen as lines, with one line of look-ahead. Refers into the input; copies nothing.
#include <cstddef>
#include <optional>
#include <string_view>

#include "parser/find_byte.h"

namespace tarvik {

class LineCursor {
 public:
  explicit LineCursor(std::string_view text) noexcept : text_(text) {}

  // The next line without taking it; none at the end of the input. Repeated calls agree.
  std::optional<std::string_view> peek() noexcept {
    if (!held_) held_ = cut_line();
    return held_;
  }

  // Drops the line that peek returned.
  void consume() noexcept { held_.reset(); }

  // Where the input ends: every line lies before it.
  const char* text_end() const noexcept { return text_.data() + text_.size(); }

  // Takes the next line: the held one if peek returned it, else the following line.
  std::optional<std::string_view> next_line() noexcept {
    std::optional<std::string_view> line = held_ ? held_ : cut_line();
    held_.reset();
    return line;
  }

 private:
  // A line ends before its LF, and before the CR of a CRLF. The text after the last LF is a
  // line only when it is not empty, so "a\n" is one line and "" none.
  std::optional<std::string_view> cut_line() noexcept {
    if (pos_ >= text_.size()) return std::nullopt;
    const char* start = text_.data() + pos_;
    const std::size_t rest = text_.size() - pos_;
    const char* lf = find_byte(start, start + rest, '\n');
    if (lf == start + rest) {
      pos_ = text_.size();
      return std::string_view(start, rest);
    }
    std::size_t length = static_cast<std::size_t>(lf - start);
    pos_ += length + 1;
    if (length > 0 && start[length - 1] == '\r') --length;
    return std::string_view(start, length);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::optional<std::string_view> held_;
};

}  // namespace tarvik
