#pragma once
// Writing text from many short pieces. A TextBuffer is a growable block of memory from
// malloc, written through a raw pointer: each small append is a bounds check and a copy, with
// no length and terminator bookkeeping per piece and no filling of fresh memory before it is
// written. Its text is taken as a view, or by the C exports as the block itself (no copy).
// A TextAppender is a TextBuffer that appends its text to a std::string when it is done.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "writer/large_pages.h"

namespace tarvik {

// Copies `n` bytes. Texts are mostly a few bytes long, where a library call costs more than
// the copy: up to 32 bytes take loads and stores that may overlap, never reading or writing
// outside the n bytes.
[[gnu::always_inline]] inline void copy_text(char* to, const char* from, std::size_t n) noexcept {
  auto overlapping = [&]<class Word>(Word) {
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + n - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + n - sizeof(Word), &tail, sizeof(Word));
  };
  struct Sixteen {
    char bytes[16];
  };
  if (n >= 8) {
    if (n <= 16) {
      overlapping(std::uint64_t{});
    } else if (n <= 32) {
      overlapping(Sixteen{});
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

class TextBuffer {
 public:
  TextBuffer() noexcept = default;
  ~TextBuffer() { std::free(data_); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

  // Room for `n` more bytes at the returned position; commit() says how far was written.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - cursor_) < n) grow(n);
    return cursor_;
  }
  void commit(char* end) noexcept { cursor_ = end; }

  void put(char c) {
    char* p = room(1);
    *p = c;
    commit(p + 1);
  }
  void put(std::string_view text) {
    char* p = room(text.size());
    copy_text(p, text.data(), text.size());
    commit(p + text.size());
  }

  // As for a std::string, so that one writer can fill either.
  TextBuffer& operator+=(char c) {
    put(c);
    return *this;
  }
  TextBuffer& operator+=(std::string_view text) {
    put(text);
    return *this;
  }
  // Makes room for `n` more bytes at once, when the writer knows what is coming.
  void expect(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - cursor_) < n) reallocate(size() + n);
  }

  std::size_t size() const noexcept { return static_cast<std::size_t>(cursor_ - data_); }
  std::string_view view() const noexcept { return std::string_view(data_, size()); }
  void clear() noexcept { cursor_ = data_; }

  // The text as a NUL-terminated block from malloc, for the caller to free; the buffer is
  // left empty.
  char* take_c_string() {
    put('\0');
    reallocate(size());
    char* text = data_;
    data_ = cursor_ = limit_ = nullptr;
    return text;
  }

 private:
  // Out of line, so that room() stays a compare and a branch where it is used.
  [[gnu::noinline]] void grow(std::size_t n) {
    reallocate(size() + std::max(n + 256, size()));
  }

  void reallocate(std::size_t capacity) {
    const std::size_t written = size();
    void* moved = std::realloc(data_, std::max<std::size_t>(capacity, 1));
    if (moved == nullptr) throw std::bad_alloc();
    ask_for_large_pages(moved, capacity);
    data_ = static_cast<char*>(moved);
    cursor_ = data_ + written;
    limit_ = data_ + capacity;
  }

  char* data_ = nullptr;
  char* cursor_ = nullptr;  // where the next byte goes
  char* limit_ = nullptr;   // the end of the block
};

// A TextBuffer whose text is appended to `out` by finish() or the destructor.
class TextAppender : public TextBuffer {
 public:
  explicit TextAppender(std::string& out) noexcept : out_(out) {}
  ~TextAppender() { finish(); }
  TextAppender(const TextAppender&) = delete;
  TextAppender& operator=(const TextAppender&) = delete;

  void finish() {
    out_.append(view());
    clear();
  }

 private:
  std::string& out_;
};

}  // namespace tarvik
