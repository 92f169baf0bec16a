#pragma once
// The five block readers. Each is called with the cursor holding its header line (peeked, not
// yet consumed); it consumes the header and its body and leaves the cursor on the first line
// that is not its own, for the main loop.
#include <optional>
#include <string_view>

#include "model/message.h"
#include "model/result.h"
#include "parser/line_cursor.h"
#include "parser/message_sink.h"
#include "parser/parse_error.h"

namespace tarvik {

// `header` is the trimmed header line, "[SCHEMA:" label "]".
Result<SchemaBlock, ParseError> read_schema_block(std::string_view header, LineCursor& lines);
Result<FunctionsBlock, ParseError> read_functions_block(LineCursor& lines);

// These three hand their block to `sink` piece by piece. On an error the sink may have seen
// the start of the block but not its end.

// Checks the width of every record against `schema` when there is one.
std::optional<ParseError> read_data_block(LineCursor& lines, const SchemaBlock* schema,
                                          ReaderBuffers& buffers, MessageSink& sink);
std::optional<ParseError> read_call_block(LineCursor& lines, ReaderBuffers& buffers,
                                          MessageSink& sink);
std::optional<ParseError> read_result_block(LineCursor& lines, ReaderBuffers& buffers,
                                            MessageSink& sink);

}  // namespace tarvik
