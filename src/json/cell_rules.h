#pragma once
// How one cell text becomes a JSON value by its column type, and how a JSON value
// becomes a cell text again. Shared by both directions of the document mapping.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.h"
#include "model/message.h"

namespace tarvik::json {

// Int columns: an optional sign and ASCII digits that fit a signed 64-bit integer give
// that integer ("-0" gives 0, "007" gives 7); any other text goes to text_to_value.
Value integer_cell(std::string_view text);

// Float columns: a decimal literal, or inf / infinity / nan in any case, each with an
// optional sign and no spaces. A finite value gives a double, inf and nan give null;
// any other text goes to text_to_value.
Value float_cell(std::string_view text);

// A cell of a column of `type`: Int and Float by their rules, everything else through
// text_to_value.
Value typed_cell(const DslType& type, std::string_view text);

// Short cuts for builders that make values of their own (see document_builder.h):
// The integer an Int cell gives, when the text is an integer by the integer rule.
std::optional<std::int64_t> integer_rule(std::string_view text) noexcept;
// True when no JSON value begins like `text`: text_to_value gives the text back as a string.
bool is_plain_text(std::string_view text) noexcept;

// The notation's word for a column type: "int", "str", "float", "any", "@label.field".
std::string type_name(const DslType& type);

// The text a JSON value leaves in a record: a string's content, else its compact JSON.
std::string cell_text(const Value& value);

// An array that is not empty and whose first element is an object: such a member is a
// group of linked records rather than a plain cell.
bool is_object_array(const Value& value) noexcept;

// The column type a member's value asks for when a schema is inferred from an object:
// Int or Float for numbers, a reference to `key`'s ID for objects and object arrays,
// Str for everything else.
DslType member_type(std::string_view key, const Value& value);

}  // namespace tarvik::json
