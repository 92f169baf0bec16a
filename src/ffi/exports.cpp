// The five exported functions. Each chains the same steps: check the input, convert it with
// the core, copy the result out. Every failure is a null result; see tarvik.h.
#include "ffi/tarvik.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "ffi/boundary.h"
#include "ffi/structured_text.h"
#include "json/document.h"
#include "json/reader.h"
#include "json/writer.h"
#include "model/message.h"
#include "model/structured.h"
#include "parser/parser.h"
#include "writer/writer.h"

namespace {

// Each message's notation followed by one more line feed, so an empty line follows every
// message, the last one included. No messages give the empty text.
std::string write_messages_with_blank_lines(const std::vector<tarvik::AgentMessage>& messages) {
  std::string text;
  for (const auto& message : messages) {
    tarvik::append_message(text, message);
    text += '\n';
  }
  return text;
}

}  // namespace

extern "C" {

char* tarvik_parse(const char* notation) noexcept {
  return tarvik::run_export("tarvik_parse", [notation]() -> char* {
    const auto text = tarvik::checked_input(notation);
    if (!text) return nullptr;
    // JSON text holds no NUL (the writer escapes every control character), so its buffer
    // is handed over as it is, without the copy of copy_out.
    tarvik::TextBuffer json;
    if (tarvik::notation_to_structured(*text, json)) return nullptr;
    return json.take_c_string();
  });
}

char* tarvik_serialize(const char* message_json) noexcept {
  return tarvik::run_export("tarvik_serialize", [message_json]() -> char* {
    const auto text = tarvik::checked_input(message_json);
    if (!text) return nullptr;
    const auto message = tarvik::read_structured(*text);
    if (!message) return nullptr;
    return tarvik::copy_out(tarvik::write_message(message.value()));
  });
}

char* tarvik_to_json(const char* notation) noexcept {
  return tarvik::run_export("tarvik_to_json", [notation]() -> char* {
    const auto text = tarvik::checked_input(notation);
    if (!text) return nullptr;
    const auto messages = tarvik::Parser{}.read_messages(*text);
    if (!messages) return nullptr;
    const tarvik::json::Value document = tarvik::json::messages_to_document(messages.value());
    // JSON text holds no NUL: its buffer is handed over as it is (see tarvik_parse).
    tarvik::TextBuffer json;
    tarvik::json::append_json(json, document);
    return json.take_c_string();
  });
}

char* tarvik_from_json(const char* document_json) noexcept {
  return tarvik::run_export("tarvik_from_json", [document_json]() -> char* {
    const auto text = tarvik::checked_input(document_json);
    if (!text) return nullptr;
    const auto document = tarvik::json::read_json(*text);
    if (!document) return nullptr;
    const auto messages = tarvik::json::document_to_messages(document.value());
    return tarvik::copy_out(write_messages_with_blank_lines(messages));
  });
}

void tarvik_free_string(char* result) noexcept {
  // Every result comes from malloc in copy_out; free(NULL) does nothing.
  std::free(result);
}

}  // extern "C"
