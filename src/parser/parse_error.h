#pragma once
// The reader's error value. Every text a caller can see is built here, nowhere else.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik {

enum class ParseErrorKind { UnknownType, MalformedLine, SchemaMismatch, UnexpectedEndOfFile };

// What a malformed line got wrong. Each has one fixed description (see parse_error.cpp); all but
// the first are followed by the offending text: a whole trimmed line or one raw piece of a list.
enum class LineFault {
  EmptySchemaDefinition,   // nothing follows
  InvalidFieldDefinition,  // + piece
  InvalidParameterDefinition,
  ExpectedDesc,            // + line
  ExpectedIn,
  ExpectedOut,
  ExpectedFunctionName,
  ExpectedKeyValue,
  InvalidResultHeader,     // + piece
  ExpectedStatusHeader,    // + line
  UnknownStatus,
  ExpectedErrorHeader,
};

struct ParseError {
  ParseErrorKind kind = ParseErrorKind::UnexpectedEndOfFile;
  std::string detail;        // UnknownType: the text; MalformedLine: the description
  std::size_t expected = 0;  // SchemaMismatch only
  std::size_t found = 0;     // SchemaMismatch only

  static ParseError unknown_type(std::string text);
  static ParseError malformed(std::string description);
  // The fixed description of `fault` followed by `text` (ignored for EmptySchemaDefinition).
  static ParseError malformed(LineFault fault, std::string_view text = {});
  static ParseError schema_mismatch(std::size_t expected, std::size_t found);
  static ParseError unexpected_end();

  // The single-line text a caller sees, e.g. "Malformed line: Expected DESC, found: IN[x:int]".
  std::string message() const;

  bool operator==(const ParseError&) const = default;
};

}  // namespace tarvik
