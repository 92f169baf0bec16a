#pragma once
// The reader's error value. Every text a caller can see is built here, nowhere else.
#include <cstddef>
#include <string>

namespace tarvik {

enum class ParseErrorKind { UnknownType, MalformedLine, SchemaMismatch, UnexpectedEndOfFile };

struct ParseError {
  ParseErrorKind kind = ParseErrorKind::UnexpectedEndOfFile;
  std::string detail;         // UnknownType: the text; MalformedLine: the description
  std::size_t expected = 0;   // SchemaMismatch only
  std::size_t found = 0;      // SchemaMismatch only

  static ParseError unknown_type(std::string text);
  static ParseError malformed(std::string description);
  static ParseError schema_mismatch(std::size_t expected, std::size_t found);
  static ParseError unexpected_end();

  // The single-line text a caller sees, e.g. "Malformed line: Expected DESC, found: IN[x:int]".
  std::string message() const;
};

}  // namespace tarvik
