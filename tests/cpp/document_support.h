#pragma once
// Test-only helpers for the document mapping: reading a JSON text that must read, and the
// notation of a message list as the conversions write it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "model/message.h"
#include "writer/writer.h"

namespace tarvik::test_support {

// The value `json` spells; a test failure (and null) when it does not read.
inline json::Value read_document(std::string_view json) {
  auto value = json::read_json(json);
  if (!value) {
    ADD_FAILURE() << "the JSON did not read: " << json;
    return json::Value();
  }
  return std::move(value).value();
}

// Each message's text followed by an empty line.
inline std::string notation_of(const std::vector<AgentMessage>& messages) {
  std::string out;
  for (const AgentMessage& message : messages) {
    append_message(out, message);
    out += '\n';
  }
  return out;
}

}  // namespace tarvik::test_support
