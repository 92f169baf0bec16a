#pragma once
// The notation reader: text in, the messages it holds (or the first error) out.
#include <optional>
#include <string_view>
#include <vector>

#include "model/message.h"
#include "model/result.h"
#include "parser/message_sink.h"
#include "parser/parse_error.h"

namespace tarvik {

class LineCursor;

class Parser {
 public:
  // Reads every block of `text` (valid UTF-8; any other bytes are read safely, though not
  // meaningfully) in order. Stops at the first error, dropping the messages read before it.
  // One pass with one line of look-ahead; only the values stored in messages are copied.
  Result<std::vector<AgentMessage>, ParseError> read_messages(std::string_view text);

  // The same reading, handing each block to `sink` as it is read (data blocks record by
  // record). On an error what the sink received is incomplete, and the caller drops it.
  std::optional<ParseError> read_messages(std::string_view text, MessageSink& sink);

  // The schema read last, which data blocks are checked against; none before the first one.
  const std::optional<SchemaBlock>& current_schema() const noexcept { return current_schema_; }

 private:
  // Dispatches on the trimmed `header` the cursor holds: runs a block reader and hands its
  // message to the sink, or drops a line that opens no block.
  std::optional<ParseError> read_block(std::string_view header, LineCursor& lines,
                                       ReaderBuffers& buffers, MessageSink& sink);

  std::optional<SchemaBlock> current_schema_;
};

}  // namespace tarvik
