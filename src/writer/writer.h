#pragma once
// The notation writer: one message to its text. Pure; never fails; escapes nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/message.h"
#include "writer/text_buffer.h"

namespace tarvik {

std::string write_message(const AgentMessage& message);

// Appends the text of `message` to `out`, so callers that join many messages grow one buffer.
void append_message(std::string& out, const AgentMessage& message);

// The pieces of the text of data, call and result messages, for callers that hold such a
// message in another form than the model (the Python module writes straight from Python
// objects). append_message writes these messages with the same pieces. `Out` is a
// std::string or a TextBuffer.
template <class Out>
void append_data_header(Out& out);  // "[DATA]"
template <class Out>
void append_call_header(Out& out, std::string_view function_name);  // "[CALL]", "[name]"
template <class Out>
void append_argument(Out& out, std::string_view key, std::string_view value);
// "[RESULT]" and the column header; the records follow, then append_result_end.
template <class Out>
void append_result_header(Out& out, const std::vector<FunctionParam>& output_schema);
// The same header for a caller that writes each column as it reads it: the start, then the
// columns by index (from 0), then the end.
template <class Out>
void append_result_header_start(Out& out);
template <class Out>
void append_result_column(Out& out, std::size_t index, const FunctionParam& column);
template <class Out>
void append_result_header_end(Out& out);
template <class Out>
void append_result_end(Out& out, ResultStatus status,
                       std::optional<std::string_view> error_message);

// One record line, written value by value: "|" between values, "_" for an empty one.
class RecordLine {
 public:
  explicit RecordLine(TextBuffer& out) noexcept : out_(out) {}
  [[gnu::always_inline]] void add(std::string_view value) {
    char* p = out_.room(value.size() + 2);
    // The bar is always stored, and kept only after the first value: each value writes at
    // least one byte over it.
    *p = '|';
    p += first_ ? 0 : 1;
    first_ = false;
    if (value.empty()) {
      *p++ = '_';
    } else {
      copy_text(p, value.data(), value.size());
      p += value.size();
    }
    out_.commit(p);
  }
  // The same for a std::string, which the model holds: see json::append_string for why the
  // 16 bytes at data() can be read. A short value is copied with one store and the "_" of an
  // empty one put in place without a branch on the length, which varies too much from value
  // to value for the processor to guess it.
  [[gnu::always_inline]] void add(const std::string& value) {
#if defined(__SSE2__) && defined(__GLIBCXX__)
    constexpr std::size_t kBlock = 16;
    const std::size_t n = value.size();
    if (n <= kBlock) {
      char* p = out_.room(kBlock + 1);
      *p = '|';
      p += first_ ? 0 : 1;
      first_ = false;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(value.data())));
      *p = n == 0 ? '_' : value.data()[0];
      out_.commit(p + n + (n == 0 ? 1 : 0));
      return;
    }
#endif
    add(std::string_view(value));
  }
  void end() {
    char* p = out_.room(1);
    *p++ = '\n';
    out_.commit(p);
  }

 private:
  TextBuffer& out_;
  bool first_ = true;
};

// The notation's word for a column type: "int", "str", "float", "any" or "@label.field".
template <class Out>
void append_type_word(Out& out, const DslType& type);
std::string type_word(const DslType& type);

}  // namespace tarvik
