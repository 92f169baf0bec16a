#pragma once
// The notation writer: one message to its text. Pure; never fails; escapes nothing.
#include <string>
#include <string_view>

#include "model/message.h"

namespace tarvik {

std::string write_message(const AgentMessage& message);

// Appends the text of `message` to `out`, so callers that join many messages grow one buffer.
void append_message(std::string& out, const AgentMessage& message);

// The notation's word for a column type: "int", "str", "float", "any" or "@label.field".
void append_type_word(std::string& out, const DslType& type);
std::string type_word(const DslType& type);

}  // namespace tarvik
