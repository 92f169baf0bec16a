#pragma once
// The structured form: each message as JSON that mirrors the model field by field.
#include <string>
#include <string_view>
#include <vector>

#include "json/reader.h"
#include "model/message.h"
#include "model/result.h"

namespace tarvik {

// `[` + each message's object, separated by `,` + `]`. Never fails.
std::string write_structured(const std::vector<AgentMessage>& messages);
void append_structured(std::string& out, const AgentMessage& message);

// Strict reader of exactly one message object (either shape of each block), JSON
// whitespace around it, at most 127 open arrays and objects, skipped values included.
// Unknown keys are skipped with their values (which must be well-formed JSON); any key given
// twice in one object, known or not, is refused. Text that is not valid UTF-8 is refused.
Result<AgentMessage, json::JsonError> read_structured(std::string_view text);

}  // namespace tarvik
