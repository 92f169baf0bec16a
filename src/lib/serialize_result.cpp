/*
 * Turns a decorated function's return value into notation text. It reads the text that `tool`
 * stored in `__tarvik__` and parses it back into messages, keeping every schema and the outputs of
 * the last function list. `RowBuilder` then turns the value into result rows and, along the way,
 * collects the records of nested classes. Each nested table is written as its schema and a Data
 * message, and the Result message comes last. Any failing step returns null with the Python error
 * left set.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/python_calls.h"
#include "lib/result_rows.h"
#include "lib/tool.h"
#include "parser/parser.h"
#include "writer/writer.h"

namespace tarvik::py {
namespace {

// What a decorated function's notation tells about its result.
struct Definitions {
  // `notation_of` takes the first schema whose label matches, so later duplicates are never
  // written.
  std::vector<SchemaBlock> schemas;     // in text order, duplicates kept
  std::vector<FunctionParam> outputs;  // of the first function of the last Functions message
};

// An optional text argument: a str or None, else TypeError naming the argument.
bool optional_text(PyObject* argument, const char* name, std::optional<std::string>& text) {
  // Leaving `text` empty here means the status becomes Success, because an empty optional never
  // equals "ERROR".
  if (argument == nullptr || argument == Py_None) return true;
  if (!PyUnicode_Check(argument)) {
    PyErr_Format(PyExc_TypeError, "serialize_result() argument '%s' must be str or None, not %T",
                 name, argument);
    return false;
  }
  auto utf8 = utf8_of(argument);
  if (!utf8) return false;
  text = std::move(*utf8);
  return true;
}

std::optional<std::string> read_marker(PyObject* func) {
  PyRef marker = attribute(func, "__tarvik__");
  if (!marker) return std::nullopt;  // the AttributeError of an undecorated function, unchanged
  return text_of(marker.get(), "__tarvik__");
}

// A parse failure becomes a ValueError carrying the parser's message; if that message cannot be
// made into a str, the error from that attempt is left set instead.
std::optional<Definitions> read_definitions(const std::string& text) {
  auto messages = Parser{}.read_messages(text);
  if (!messages) {
    PyRef message = str_from(messages.error().message());
    if (message) PyErr_SetObject(PyExc_ValueError, message.get());
    return std::nullopt;
  }
  Definitions definitions;
  for (AgentMessage& message : messages.value()) {
    if (auto* schema = std::get_if<SchemaBlock>(&message)) {
      definitions.schemas.push_back(std::move(*schema));
    } else if (auto* block = std::get_if<FunctionsBlock>(&message)) {
      // A later Functions message replaces outputs taken from an earlier one, but a Functions
      // message with no functions keeps them.
      if (!block->functions.empty()) definitions.outputs = std::move(block->functions.front().outputs);
    }
  }
  return definitions;
}

// Each nested schema with its records and an empty line, then the Result message.
std::string notation_of(RecordTable& records, const std::vector<SchemaBlock>& schemas,
                        ResultBlock result) {
  std::string text;
  // A nested table whose label matches no schema still gets its Data message, just without a
  // Schema before it.
  for (auto& [label, rows] : records.entries()) {
    for (const SchemaBlock& schema : schemas) {
      if (schema.label != label) continue;
      append_message(text, schema);
      break;
    }
    append_message(text, DataBlock{label, std::move(rows)});
    text += '\n';
  }
  append_message(text, std::move(result));
  return text;
}

}  // namespace

PyObject* serialize_result(PyObject* func, PyObject* value, PyObject* status, PyObject* error) {
  std::optional<std::string> status_text;
  std::optional<std::string> error_text;
  if (!optional_text(status, "status", status_text)) return nullptr;
  if (!optional_text(error, "error", error_text)) return nullptr;

  auto marker = read_marker(func);
  if (!marker) return nullptr;
  auto definitions = read_definitions(*marker);
  if (!definitions) return nullptr;

  // `builder.records()` is read only after `rows` has run, because building the rows is what fills
  // the nested tables.
  RowBuilder builder(definitions->schemas);
  auto rows = builder.rows(value, definitions->outputs);
  if (!rows) return nullptr;

  ResultBlock result;
  result.output_schema = std::move(definitions->outputs);
  result.records = std::move(*rows);
  // Only the exact text "ERROR" gives Error; "error", "FAILED", None or an absent status all give
  // Success.
  result.status = status_text == "ERROR" ? ResultStatus::Error : ResultStatus::Success;
  result.error_message = std::move(error_text);
  // The caller receives the new reference; the cache-free `str_from` result is handed over rather
  // than kept.
  return str_from(notation_of(builder.records(), definitions->schemas, std::move(result)))
      .release();
}

}  // namespace tarvik::py
