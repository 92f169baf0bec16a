/*
 * Turns each JsonFault into its fixed text and builds the one-line message a JsonError carries
 * from that text, an optional detail and the byte offset where reading stopped.
 */
#include "json/json_error.h"

namespace tarvik::json {

std::string_view fault_text(JsonFault fault) noexcept {
  switch (fault) {
    case JsonFault::UnexpectedEnd:
      return "unexpected end of text";
    case JsonFault::UnexpectedCharacter:
      return "unexpected character";
    case JsonFault::TrailingCharacters:
      return "trailing characters after the value";
    case JsonFault::TooDeep:
      return "more than 127 arrays and objects open";
    case JsonFault::ControlCharacterInString:
      return "control character in string";
    case JsonFault::InvalidEscape:
      return "invalid escape";
    case JsonFault::LoneSurrogate:
      return "lone surrogate in \\u escape";
    case JsonFault::InvalidUtf8:
      return "invalid UTF-8";
    case JsonFault::InvalidNumber:
      return "invalid number";
    case JsonFault::NumberOutOfRange:
      return "number out of the range of a double";
    case JsonFault::WrongType:
      return "value of the wrong type";
    case JsonFault::UnknownKind:
      return "unknown message kind";
    case JsonFault::UnknownVariant:
      return "unknown variant";
    case JsonFault::UnitVariantForPayload:
      return "variant with a payload given as a bare string";
    case JsonFault::NotOneMember:
      return "expected an object with exactly one member";
    case JsonFault::DuplicateKey:
      return "key given twice";
    case JsonFault::MissingKey:
      return "missing key";
    case JsonFault::WrongLength:
      return "array of the wrong length";
    case JsonFault::IdNotInt32:
      return "id is not an integer in the signed 32-bit range";
  }
  // Reached only for a value outside the listed enumerators, such as one cast from an integer,
  // since every enumerator returns inside the switch.
  return "unknown fault";
}

// For example, make_error(JsonFault::MissingKey, 14, "id") gives "missing key `id` at offset 14".
JsonError make_error(JsonFault fault, std::size_t offset, std::string_view detail) {
  std::string message(fault_text(fault));
  // With no detail the backticks are left out too: make_error(JsonFault::TooDeep, 300) gives "more
  // than 127 arrays and objects open at offset 300".
  if (!detail.empty()) {
    message += " `";
    message += detail;
    message += '`';
  }
  message += " at offset ";
  message += std::to_string(offset);
  return JsonError{std::move(message)};
}

}  // namespace tarvik::json
