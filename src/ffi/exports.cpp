// The five exported functions. Each chains the same steps: check the input, convert it with
// the core, copy the result out. Every failure is a null result; see tarvik.h.
#include "ffi/tarvik.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "ffi/boundary.h"
#include "ffi/structured_text.h"
#include "json/document.h"
#include "json/document_parts.h"
#include "json/document_text.h"
#include "json/reader.h"
#include "json/writer.h"
#include "model/message.h"
#include "model/structured.h"
#include "parser/parser.h"
#include "writer/writer.h"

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
    // The reader hands the blocks straight to the collector: no records of the model are
    // made, and the document is written as text without a JSON value in between.
    tarvik::json::DocumentCollector collector(*text);
    if (tarvik::Parser{}.read_messages(*text, collector)) return nullptr;
    return tarvik::copy_out(tarvik::json::document_json(collector.parts()));
  });
}

char* tarvik_from_json(const char* document_json) noexcept {
  return tarvik::run_export("tarvik_from_json", [document_json]() -> char* {
    const auto text = tarvik::checked_input(document_json);
    if (!text) return nullptr;
    const auto document = tarvik::json::read_json(*text);
    if (!document) return nullptr;
    tarvik::TextBuffer notation;
    tarvik::json::append_document_notation(notation, document.value());
    return tarvik::copy_out(notation.view());
  });
}

void tarvik_free_string(char* result) noexcept {
  // Every result comes from malloc in copy_out; free(NULL) does nothing.
  std::free(result);
}

}  // extern "C"
