#pragma once
// The document JSON: a whole message list shown as one nested JSON value, and back.
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "model/message.h"

namespace tarvik::json {

// Every data set as an array of objects, references and children nested, plus
// "functions", "call" and "result" members. Never fails.
Value messages_to_document(const std::vector<AgentMessage>& messages);

// A call document, a result document, or data flattened into schemas and records.
// Never fails; an input it cannot use gives fewer messages (possibly none).
std::vector<AgentMessage> document_to_messages(const Value& document);

// The JSON value a cell text spells, else the text as a JSON string.
Value text_to_value(std::string_view text);

}  // namespace tarvik::json
