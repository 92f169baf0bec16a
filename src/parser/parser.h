#pragma once
// The notation reader: text in, the messages it holds (or the first error) out.
#include <optional>
#include <string_view>
#include <vector>

#include "model/message.h"
#include "model/result.h"
#include "parser/parse_error.h"

namespace tarvik {

class Parser {
 public:
  // Reads every block of `text` (valid UTF-8) in order. Stops at the first error, dropping
  // the messages read before it.
  Result<std::vector<AgentMessage>, ParseError> read_messages(std::string_view text);

  const std::optional<SchemaBlock>& current_schema() const noexcept { return current_schema_; }

 private:
  std::optional<SchemaBlock> current_schema_;
};

}  // namespace tarvik
