/*
 * Builds each ParseError through static factories that set only the fields its kind uses, and
 * turns an error into the one line a caller reads. The LineFault overload looks up a fixed
 * description, appends the offending text and hands the result to the plain malformed factory, so
 * every malformed error is a MalformedLine whose detail is already complete. message() then puts
 * the kind's own words before detail, or for SchemaMismatch formats the two counts.
 */
#include "parser/parse_error.h"

#include <utility>

namespace tarvik {
namespace {

// No default: a new fault without its text fails to compile under -Wswitch -Werror.
std::string_view description_of(LineFault fault) noexcept {
  switch (fault) {
    case LineFault::EmptySchemaDefinition:
      return "Empty definition line for SCHEMA";
    case LineFault::InvalidFieldDefinition:
      return "Invalid field definition: ";
    case LineFault::InvalidParameterDefinition:
      return "Invalid parameter definition: ";
    case LineFault::ExpectedDesc:
      return "Expected DESC, found: ";
    case LineFault::ExpectedIn:
      return "Expected IN, found: ";
    case LineFault::ExpectedOut:
      return "Expected OUT, found: ";
    case LineFault::ExpectedFunctionName:
      return "Expected [FunctionName], found: ";
    case LineFault::ExpectedKeyValue:
      return "Expected KEY:VALUE, found: ";
    case LineFault::InvalidResultHeader:
      return "Invalid result header: ";
    case LineFault::ExpectedStatusHeader:
      return "Expected [STATUS:str], found: ";
    case LineFault::UnknownStatus:
      return "Unknown status: ";
    case LineFault::ExpectedErrorHeader:
      return "Expected [ERROR:str], found: ";
  }
  // Only a value outside the enumerators gets here, such as one cast from an integer; the empty
  // description then leaves just the appended text.
  return {};
}

}  // namespace

ParseError ParseError::unknown_type(std::string text) {
  return ParseError{ParseErrorKind::UnknownType, std::move(text), 0, 0};
}

ParseError ParseError::malformed(std::string description) {
  return ParseError{ParseErrorKind::MalformedLine, std::move(description), 0, 0};
}

ParseError ParseError::malformed(LineFault fault, std::string_view text) {
  std::string description(description_of(fault));
  // The empty-schema description ends without ": ", so any text passed with it is dropped;
  // ExpectedIn with "OUT[]" gives "Expected IN, found: OUT[]".
  if (fault != LineFault::EmptySchemaDefinition) description += text;
  return malformed(std::move(description));
}

ParseError ParseError::schema_mismatch(std::size_t expected, std::size_t found) {
  // detail stays empty because message() needs only the counts: 3 and 2 give "Schema mismatch:
  // expected 3 fields, found 2".
  return ParseError{ParseErrorKind::SchemaMismatch, {}, expected, found};
}

ParseError ParseError::unexpected_end() {
  return ParseError{ParseErrorKind::UnexpectedEndOfFile, {}, 0, 0};
}

std::string ParseError::message() const {
  switch (kind) {
    case ParseErrorKind::UnknownType:
      return "Unknown type: " + detail;
    case ParseErrorKind::MalformedLine:
      return "Malformed line: " + detail;
    case ParseErrorKind::SchemaMismatch:
      return "Schema mismatch: expected " + std::to_string(expected) + " fields, found " +
             std::to_string(found);
    case ParseErrorKind::UnexpectedEndOfFile:
      return "Unexpected End of File";
  }
  // As in description_of, only an out-of-range kind reaches this and yields an empty message.
  return {};
}

}  // namespace tarvik
