/*
 * Turns parsed agent messages into compact JSON text, so expected-result files and GoogleTest
 * failure output can compare and show them. to_structured visits the AgentMessage variant and
 * writes one object keyed by the block kind. It appends into a single string through small
 * helpers: append_json_string escapes text, append_type writes a DslType, and append_array writes
 * comma-separated lists. to_structured_lines wraps a message sequence in an array with one message
 * per line, and the PrintTo overloads route failed test comparisons through the same text.
 */
#pragma once
// Test-only: messages written as their structured JSON, for expected-result files and for
// readable failure output. One message per line inside the array, so file diffs stay small.
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/message.h"
#include "model/overloaded.h"
#include "parser/parse_error.h"

namespace tarvik::test_support {

// Escapes only the quote, the backslash and bytes below 0x20; every other byte, including each
// byte of multi-byte UTF-8, is copied unchanged, so non-ASCII text stays readable in the expected
// files.
inline void append_json_string(std::string& out, std::string_view s) {
  out += '"';
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          out += escape;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// An absent value is written as the JSON literal null, so it stays distinct from an empty string.
inline void append_optional(std::string& out, const std::optional<std::string>& s) {
  if (s) {
    append_json_string(out, *s);
  } else {
    out += "null";
  }
}

// Plain types print as their name in quotes; a reference prints as a one-key object holding a
// two-item array of label then field, e.g. @users.id gives {"Reference":["users","id"]}.
inline void append_type(std::string& out, const DslType& type) {
  std::visit(Overloaded{
                 [&](const dsl::Int&) { out += "\"Int\""; },
                 [&](const dsl::Str&) { out += "\"Str\""; },
                 [&](const dsl::Float&) { out += "\"Float\""; },
                 [&](const dsl::Any&) { out += "\"Any\""; },
                 [&](const dsl::Reference& r) {
                   out += "{\"Reference\":[";
                   append_json_string(out, r.label);
                   out += ',';
                   append_json_string(out, r.field);
                   out += "]}";
                 },
             },
             type);
}

// Writes the brackets and separating commas itself and leaves each item to the callback, which
// must append to the same string; an empty vector gives [].
template <class T, class F>
void append_array(std::string& out, const std::vector<T>& items, F&& append_item) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    append_item(items[i]);
  }
  out += ']';
}

// A record list becomes an array of string arrays, e.g. records a|b and c give [["a","b"],["c"]].
inline void append_records(std::string& out, const std::vector<Record>& records) {
  append_array(out, records, [&](const Record& record) {
    append_array(out, record, [&](const std::string& value) { append_json_string(out, value); });
  });
}

inline void append_params(std::string& out, const std::vector<FunctionParam>& params) {
  append_array(out, params, [&](const FunctionParam& p) {
    out += "{\"name\":";
    append_json_string(out, p.name);
    out += ",\"param_type\":";
    append_type(out, p.param_type);
    // The required flag is always written as a JSON boolean, never left out.
    out += p.required ? ",\"required\":true}" : ",\"required\":false}";
  });
}

inline std::string to_structured(const AgentMessage& message) {
  std::string out;
  std::visit(
      Overloaded{
          [&](const SchemaBlock& b) {
            // Each branch wraps its fields in an object keyed by the block kind, and the key order
            // written here is part of the expected text.
            out += "{\"Schema\":{\"id\":" + std::to_string(b.id) + ",\"label\":";
            append_json_string(out, b.label);
            out += ",\"fields\":";
            append_array(out, b.fields, [&](const SchemaField& f) {
              out += "{\"name\":";
              append_json_string(out, f.name);
              out += ",\"field_type\":";
              append_type(out, f.field_type);
              out += '}';
            });
            out += "}}";
          },
          [&](const DataBlock& b) {
            out += "{\"Data\":{\"schema_label\":";
            append_optional(out, b.schema_label);
            out += ",\"records\":";
            append_records(out, b.records);
            out += "}}";
          },
          [&](const FunctionsBlock& b) {
            out += "{\"Functions\":{\"functions\":";
            append_array(out, b.functions, [&](const FunctionDef& f) {
              out += "{\"name\":";
              append_json_string(out, f.name);
              out += ",\"description\":";
              append_json_string(out, f.description);
              out += ",\"inputs\":";
              append_params(out, f.inputs);
              out += ",\"outputs\":";
              append_params(out, f.outputs);
              out += '}';
            });
            out += "}}";
          },
          [&](const CallBlock& b) {
            out += "{\"Call\":{\"function_name\":";
            append_json_string(out, b.function_name);
            out += ",\"arguments\":";
            // Arguments keep their order as two-item arrays of name then value rather than object
            // keys, so duplicate names survive.
            append_array(out, b.arguments, [&](const std::pair<std::string, std::string>& a) {
              out += '[';
              append_json_string(out, a.first);
              out += ',';
              append_json_string(out, a.second);
              out += ']';
            });
            out += "}}";
          },
          [&](const ResultBlock& b) {
            out += "{\"Result\":{\"output_schema\":";
            append_params(out, b.output_schema);
            out += ",\"records\":";
            append_records(out, b.records);
            // Any status other than Success is written as Error.
            out += b.status == ResultStatus::Success ? ",\"status\":\"Success\"" : ",\"status\":\"Error\"";
            out += ",\"error_message\":";
            append_optional(out, b.error_message);
            out += "}}";
          },
      },
      message);
  return out;
}

// "[\n" + one message per line, separated by ",\n" + "\n]\n"; "[]\n" when there are none.
inline std::string to_structured_lines(const std::vector<AgentMessage>& messages) {
  if (messages.empty()) return "[]\n";
  std::string out = "[\n";
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) out += ",\n";
    // No message spans lines, because to_structured escapes newlines inside strings and adds no
    // whitespace of its own.
    out += to_structured(messages[i]);
  }
  out += "\n]\n";
  return out;
}

}  // namespace tarvik::test_support

namespace tarvik {

// GoogleTest finds these by argument-dependent lookup when it prints a failed comparison.
inline void PrintTo(const AgentMessage& message, std::ostream* os) {
  *os << test_support::to_structured(message);
}
// A failed comparison of parse errors shows only the error's message text.
inline void PrintTo(const ParseError& error, std::ostream* os) { *os << error.message(); }

}  // namespace tarvik
