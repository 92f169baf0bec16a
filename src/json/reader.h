#pragma once
// Reads JSON text (RFC 8259) into a Value.
#include <string>
#include <string_view>

#include "json/json_error.h"
#include "json/value.h"
#include "model/result.h"

namespace tarvik::json {

// The whole text must be one JSON value, with only JSON whitespace around it.
// Repeated keys in an object keep the last value. Integers that fit 64 bits stay
// integers (signed when they fit, else unsigned); all others become doubles, and so does
// `-0` (as negative zero). A number beyond the range of a double (1e400) is refused; one
// too small for it (1e-400) reads as zero. Strings must be valid UTF-8 and may not hold
// lone surrogates, raw or escaped, so a text that is not valid UTF-8 is always refused.
Result<Value, JsonError> read_json(std::string_view text);

}  // namespace tarvik::json
