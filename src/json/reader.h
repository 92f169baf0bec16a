#pragma once
// Reads JSON text (RFC 8259) into a Value.
#include <string>
#include <string_view>

#include "json/value.h"
#include "model/result.h"

namespace tarvik::json {

// At most this many arrays and objects may be open at once; one more is refused.
inline constexpr int kMaxDepth = 127;

struct JsonError {
  std::string message;  // for tests and diagnostics only; no caller of the library sees it
};

// The whole text must be one JSON value, with only JSON whitespace around it.
// Repeated keys in an object keep the last value. Integers that fit 64 bits stay
// integers (signed when they fit, else unsigned); all others become doubles.
Result<Value, JsonError> read_json(std::string_view text);

}  // namespace tarvik::json
