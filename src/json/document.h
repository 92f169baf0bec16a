#pragma once
// The document JSON: a whole message list shown as one nested JSON value, and back.
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"
#include "model/message.h"
#include "writer/text_buffer.h"

namespace tarvik::json {

class DocumentTape;

// Every data set as an array of objects, references and children nested, plus
// "functions", "call" and "result" members. Never fails.
Value messages_to_document(const std::vector<AgentMessage>& messages);

// A call document, a result document, or data flattened into schemas and records.
// Never fails; an input it cannot use gives fewer messages (possibly none).
std::vector<AgentMessage> document_to_messages(const Value& document);
std::vector<AgentMessage> document_to_messages(const DocumentTape& document);

// The notation of what document_to_messages gives, each message followed by an empty line,
// written straight from the flattened records without making the messages.
void append_document_notation(TextBuffer& out, const DocumentTape& document);
void append_document_notation(TextBuffer& out, const Value& document);

// The JSON value a cell text spells, else the text as a JSON string.
Value text_to_value(std::string_view text);

}  // namespace tarvik::json
