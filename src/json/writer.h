#pragma once
// The compact JSON writer: no whitespace, the exact escapes and number forms callers rely on.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/value.h"
#include "writer/text_buffer.h"

namespace tarvik::json {

// Compact: no whitespace; object members in the object's (ascending key) order. Any depth:
// the writer does not recurse.
void append_json(std::string& out, const Value& value);
void append_json(TextBuffer& out, const Value& value);
std::string write_json(const Value& value);

// Between double quotes, with \" \\ \b \t \n \f \r and \u00xx for the other controls.
void append_string(std::string& out, std::string_view text);
void append_string(TextBuffer& out, std::string_view text);
void append_int(std::string& out, std::int64_t value);
void append_uint(std::string& out, std::uint64_t value);
// Shortest round-trip digits; positional for exponents -5..15 ("12.5", "3.0", "0.00001"),
// else "1.5e-7", "1e+16"; zero as "0.0" and "-0.0". Callers turn non-finite values into null
// before writing; one that arrives anyway is written as null, so the text stays JSON.
void append_double(std::string& out, double value);

}  // namespace tarvik::json
