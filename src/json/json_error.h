#pragma once
// What the JSON readers report when they refuse a text: one fixed text per kind of fault,
// plus the byte offset where reading stopped.
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik::json {

// At most this many arrays and objects may be open at once; one more is refused.
inline constexpr int kMaxDepth = 127;

struct JsonError {
  std::string message;  // for tests and diagnostics only; no caller of the library sees it
};

enum class JsonFault {
  // Syntax: what any JSON reader refuses.
  UnexpectedEnd,
  UnexpectedCharacter,
  TrailingCharacters,
  TooDeep,
  ControlCharacterInString,
  InvalidEscape,
  LoneSurrogate,
  InvalidUtf8,
  InvalidNumber,
  NumberOutOfRange,
  // Shape: what the structured-form reader refuses in well-formed JSON.
  WrongType,
  UnknownKind,
  UnknownVariant,
  UnitVariantForPayload,
  NotOneMember,
  DuplicateKey,
  MissingKey,
  WrongLength,
  IdNotInt32,
};

std::string_view fault_text(JsonFault fault) noexcept;

// "<fault text> `<detail>` at offset <n>"; the detail (a key name, say) only when given.
JsonError make_error(JsonFault fault, std::size_t offset, std::string_view detail = {});

}  // namespace tarvik::json
