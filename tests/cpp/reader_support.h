#pragma once
// Test-only helpers for running the reader.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/message.h"
#include "parser/parser.h"

namespace tarvik::test_support {

// Reads `text` from a heap copy of exactly its size, so that AddressSanitizer reports any read
// past the end of the input.
inline Result<std::vector<AgentMessage>, ParseError> read_exact(std::string_view text) {
  std::unique_ptr<char[]> copy(new char[text.size()]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  return Parser{}.read_messages(std::string_view(copy.get(), text.size()));
}

// The same text with every LF preceded by CR.
inline std::string with_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace tarvik::test_support
