#include "lib/conversions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/document.h"
#include "lib/document_to_py.h"
#include "lib/notation_to_py.h"
#include "lib/py_objects.h"
#include "lib/py_to_message.h"
#include "lib/py_to_value.h"
#include "parser/parser.h"
#include "writer/writer.h"

namespace tarvik::py {
namespace {

// The text of `input`, which must be a str; TypeError naming the argument otherwise.
std::optional<std::string_view> notation_text(const char* function, PyObject* input) {
  if (!PyUnicode_Check(input)) {
    PyErr_Format(PyExc_TypeError, "%s() argument 'input' must be str, not %T", function, input);
    return std::nullopt;
  }
  return utf8_view(input);
}

// Every message the text holds; ValueError with the reader's text at the first error.
std::optional<std::vector<AgentMessage>> read_notation(std::string_view text) {
  auto messages = Parser{}.read_messages(text);
  if (!messages) {
    raise_value_error(messages.error().message());
    return std::nullopt;
  }
  return std::move(messages).value();
}

}  // namespace

PyObject* parse(const ModuleState& state, PyObject* input) {
  auto text = notation_text("parse", input);
  if (!text) return nullptr;
  return notation_to_py(state, *text).release();
}

PyObject* serialize(const ModuleState& state, PyObject* input) {
  TextBuffer text;
  if (!notation_from_py(state, input, text)) return nullptr;
  return str_from(text.view()).release();
}

PyObject* to_json(const ModuleState&, PyObject* input) {
  auto text = notation_text("to_json", input);
  if (!text) return nullptr;
  auto messages = read_notation(*text);
  if (!messages) return nullptr;
  return document_to_py(*messages, text->size()).release();
}

// Each message's text followed by an empty line; no messages give the empty string.
PyObject* from_json(const ModuleState& state, PyObject* input) {
  auto document = value_from_py(state, input);
  if (!document) return nullptr;
  std::string notation;
  for (const AgentMessage& message : json::document_to_messages(*document)) {
    append_message(notation, message);
    notation += '\n';
  }
  return str_from(notation).release();
}

}  // namespace tarvik::py
