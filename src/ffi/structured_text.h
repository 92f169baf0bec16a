#pragma once
// Notation text straight to the structured form of its messages (what tarvik_parse returns):
// the reader's pieces are written as they come, so the records of the model, most of what a
// text holds, are never built.
#include <optional>
#include <string_view>

#include "parser/parse_error.h"
#include "writer/text_buffer.h"

namespace tarvik {

// Writes into `out` the same text as write_structured(Parser{}.read_messages(notation)); on
// the reader's error, returns it and `out` holds a part of the text.
std::optional<ParseError> notation_to_structured(std::string_view notation, TextBuffer& out);

}  // namespace tarvik
