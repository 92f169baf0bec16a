#pragma once
// The five block readers. Each is called with the cursor holding its header line (peeked, not
// yet consumed); it consumes the header and its body and leaves the cursor on the first line
// that is not its own, for the main loop.
#include <optional>
#include <string_view>

#include "model/message.h"
#include "model/result.h"
#include "parser/line_cursor.h"
#include "parser/parse_error.h"

namespace tarvik {

// `header` is the trimmed header line, "[SCHEMA:" label "]".
Result<SchemaBlock, ParseError> read_schema_block(std::string_view header, LineCursor& lines);

// Checks the width of every record against `schema` when there is one.
Result<DataBlock, ParseError> read_data_block(LineCursor& lines, const SchemaBlock* schema);

Result<FunctionsBlock, ParseError> read_functions_block(LineCursor& lines);
Result<CallBlock, ParseError> read_call_block(LineCursor& lines);
Result<ResultBlock, ParseError> read_result_block(LineCursor& lines);

}  // namespace tarvik
