#include "lib/conversions.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/document.h"
#include "json/document_parts.h"
#include "json/document_tape.h"
#include "lib/collector_pause.h"
#include "lib/document_to_py.h"
#include "lib/notation_to_py.h"
#include "lib/py_document_tape.h"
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

}  // namespace

PyObject* parse(const ModuleState& state, PyObject* input) {
  auto text = notation_text("parse", input);
  if (!text) return nullptr;
  CollectorPause pause;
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
  // The reader hands the blocks straight to the collector: no records of the model are made.
  json::DocumentCollector collector(*text);
  if (const std::optional<ParseError> error = Parser{}.read_messages(*text, collector)) {
    raise_value_error(error->message());
    return nullptr;
  }
  return document_to_py(collector.parts(), text->size()).release();
}

// Each message's text followed by an empty line; no messages give the empty string.
PyObject* from_json(const ModuleState& state, PyObject* input) {
  // Plain built-in values are read in place, and large arrays of objects one item at a time;
  // anything else (other mappings and sequences, sets, subclasses, values with no JSON form)
  // goes through the general converter, which also raises the errors.
  TextBuffer notation;
  {
    json::DocumentTape tape;
    PyDocumentReader reader(input, tape);
    if (!reader.failed()) {
      json::append_document_notation(notation, tape);
      // The items of large arrays are read while the notation is written: one may fail then.
      if (!reader.failed()) return str_from(notation.view()).release();
    }
  }
  auto converted = value_from_py(state, input);
  if (!converted) return nullptr;
  notation.clear();
  json::append_document_notation(notation, *converted);
  return str_from(notation.view()).release();
}

}  // namespace tarvik::py
