#pragma once
// Appending many short pieces to a std::string through a raw pointer. The string is grown
// ahead in large steps (its spare end zero-filled once) and cut back to what was written by
// finish() or the destructor, so each small append is a bounds check and a copy: no length
// and terminator bookkeeping per piece. Until then the string holds the spare end too, so it
// is only written through the appender.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvik {

class TextAppender {
 public:
  explicit TextAppender(std::string& out) noexcept
      : out_(out), cursor_(out.data() + out.size()), limit_(cursor_) {}
  ~TextAppender() { finish(); }
  TextAppender(const TextAppender&) = delete;
  TextAppender& operator=(const TextAppender&) = delete;

  // Room for `n` more bytes at the returned position; commit() says how far was written.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - cursor_) < n) grow(n);
    return cursor_;
  }
  void commit(char* end) noexcept { cursor_ = end; }

  // Makes room for `n` more bytes at once, when the caller knows what is coming.
  void expect(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - cursor_) < n) resize_to(size() + n);
  }

  std::size_t size() const noexcept { return static_cast<std::size_t>(cursor_ - out_.data()); }

  // Cuts the string back to what was written. The appender may go on afterwards.
  void finish() {
    out_.resize(size());
    cursor_ = limit_ = out_.data() + out_.size();
  }

 private:
  // Out of line, so that room() stays a compare and a branch where it is used.
  [[gnu::noinline]] void grow(std::size_t n) {
    resize_to(std::max(out_.size() * 2, size() + n + 256));
  }
  void resize_to(std::size_t length) {
    const std::size_t written = size();
    out_.resize(length);
    cursor_ = out_.data() + written;
    limit_ = out_.data() + out_.size();
  }

  std::string& out_;
  char* cursor_;  // where the next byte goes
  char* limit_;   // the end of the room the string has
};

// Copies `n` bytes. Texts are mostly a few bytes long, where a library call costs more than
// the copy: up to 16 bytes take loads and stores that may overlap, never reading or writing
// outside the n bytes.
inline void copy_text(char* to, const char* from, std::size_t n) noexcept {
  auto overlapping = [&]<class Word>(Word) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
  };
  if (n >= 8) {
    if (n <= 16) {
      overlapping(std::uint64_t{});
    } else {
      std::memcpy(to, from, n);
    }
  } else if (n >= 4) {
    overlapping(std::uint32_t{});
  } else if (n > 0) {
    // One, two or three bytes: the first, the middle and the last cover them.
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

}  // namespace tarvik
