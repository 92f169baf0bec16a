#pragma once
// The compact JSON writer: no whitespace, the exact escapes and number forms callers rely on.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.h"

namespace tarvik::json {

void append_json(std::string& out, const Value& value);
std::string write_json(const Value& value);

// Between double quotes, with \" \\ \b \t \n \f \r and \u00xx for the other controls.
void append_string(std::string& out, std::string_view text);
void append_int(std::string& out, std::int64_t value);
void append_uint(std::string& out, std::uint64_t value);
// Shortest round-trip digits; positional for exponents -5..15, else d.ddde+x.
void append_double(std::string& out, double value);

}  // namespace tarvik::json
