/*
 * Turns each message of the model into notation text by appending to one output string.
 * append_message dispatches on the message variant to one writer per block kind, and those writers
 * share small pieces: headers, parameter lists, type words and the closing status lines. The
 * pieces are templates on the output type, instantiated for std::string and TextBuffer, so callers
 * that write from another form produce the same bytes. Records go through a TextAppender and
 * RecordLine, which gather a whole block of records and append it to the string when the appender
 * is destroyed.
 */
#include "writer/writer.h"

#include "model/overloaded.h"

namespace tarvik {
namespace {

// Appends `text` and a newline, for header and status lines that stand alone.
template <class Out>
void line(Out& out, std::string_view text) {
  out += text;
  out += '\n';
}

// Writes one schema field as "name:type", e.g. "ID:int"; append_schema puts the bars between
// fields.
void append_field(std::string& out, const SchemaField& field) {
  out += field.name;
  out += ':';
  append_type_word(out, field.field_type);
}

// Parameters of a function carry "*" when required; result headers never do.
template <class Out>
void append_param(Out& out, std::size_t index, const FunctionParam& param, bool mark_required) {
  // The bar goes only between parameters, never before index 0, giving "a:int|b:str".
  if (index > 0) out += '|';
  out += param.name;
  out += ':';
  append_type_word(out, param.param_type);
  // A required int parameter "n" gives "n:int*" only when `mark_required` is set.
  if (mark_required && param.required) out += '*';
}

template <class Out>
void append_params(Out& out, const std::vector<FunctionParam>& params, bool mark_required) {
  for (std::size_t i = 0; i < params.size(); ++i) append_param(out, i, params[i], mark_required);
}

// A label "users" with fields ID:int and name:str gives "[SCHEMA:users]\nID:int|name:str\n".
void append_schema(std::string& out, const SchemaBlock& schema) {
  out += "[SCHEMA:";
  out += schema.label;
  out += "]\n";
  for (std::size_t i = 0; i < schema.fields.size(); ++i) {
    if (i > 0) out += '|';
    append_field(out, schema.fields[i]);
  }
  out += '\n';
}

// Records are most of what a text holds: written through one appender per block.
void append_records(std::string& out, const std::vector<Record>& records) {
  // The records reach `out` only when `text` is destroyed at the end of this function, so they
  // follow whatever `out` already held, such as the header written just before.
  TextAppender text(out);
  for (const Record& record : records) {
    // A fresh RecordLine per record, so each record's first value has no leading bar; {"1", ""}
    // gives "1|_\n" and an empty record gives just "\n".
    RecordLine line(text);
    for (const std::string& value : record) line.add(value);
    line.end();
  }
}

void append_data(std::string& out, const DataBlock& data) {
  append_data_header(out);
  append_records(out, data.records);
}

// The reader ends a catalogue at a line that begins like another block's header, so the name
// line "[DATA]x]" would drop the function "DATA]x" (and "[SCHEMA_LIST]" the function
// "SCHEMA_LIST"). The reader removes every leading "[" of a name line, so one more "[" keeps
// such a line a name line and the name comes back as it was.
bool name_line_opens_a_block(std::string_view name) noexcept {
  // Each entry is the text after "[" that a header line begins with; "SCHEMA" has no bracket
  // because schema headers go on with ":label]".
  constexpr std::string_view kHeaderStarts[] = {"FUNCTIONS]", "DATA]", "SCHEMA", "CALL]",
                                                "RESULT]"};
  for (std::string_view start : kHeaderStarts) {
    // The line is name + "]", so the name "RESULT" alone also makes the header "[RESULT]".
    if (name.starts_with(start)) return true;
    // "DATA" and "RESULT" alone also match here, since the line "[DATA]" is exactly a header.
    if (start.ends_with(']') && name == start.substr(0, start.size() - 1)) return true;
  }
  return false;
}

void append_function(std::string& out, const FunctionDef& function) {
  // The name "DATA]x" is written "[[DATA]x]", and a plain name "add" as "[add]".
  out += name_line_opens_a_block(function.name) ? "[[" : "[";
  out += function.name;
  out += "]\nDESC[";
  out += function.description;
  out += "]\nIN[";
  append_params(out, function.inputs, true);
  out += "]\nOUT[";
  // Outputs are marked like inputs, so a required output also ends in "*".
  append_params(out, function.outputs, true);
  // The empty line closes each function before the next one's name line.
  out += "]\n\n";
}

void append_functions(std::string& out, const FunctionsBlock& block) {
  // The header comes once, then every function in the block's order.
  line(out, "[FUNCTIONS]");
  for (const FunctionDef& function : block.functions) append_function(out, function);
}

void append_call(std::string& out, const CallBlock& call) {
  append_call_header(out, call.function_name);
  // One "key:value" line per argument, in the order the call's argument container yields them.
  for (const auto& [key, value] : call.arguments) append_argument(out, key, value);
}

void append_result(std::string& out, const ResultBlock& result) {
  // The header with its columns, then the records, then the status and error lines.
  append_result_header(out, result.output_schema);
  append_records(out, result.records);
  append_result_end(out, result.status, result.error_message);
}

}  // namespace

template <class Out>
void append_data_header(Out& out) {
  line(out, "[DATA]");
}

template <class Out>
void append_call_header(Out& out, std::string_view function_name) {
  // The function "add" gives "[CALL]\n[add]\n".
  out += "[CALL]\n[";
  out += function_name;
  out += "]\n";
}

template <class Out>
void append_argument(Out& out, std::string_view key, std::string_view value) {
  // Key and value go out as they are, joined by ":", e.g. "a:1\n".
  out += key;
  out += ':';
  out += value;
  out += '\n';
}

template <class Out>
void append_result_header(Out& out, const std::vector<FunctionParam>& output_schema) {
  // Gives the same bytes as start, each column through append_result_column, then end, because
  // both paths write columns with append_param and no "*".
  append_result_header_start(out);
  append_params(out, output_schema, false);
  append_result_header_end(out);
}

template <class Out>
void append_result_header_start(Out& out) {
  out += "[RESULT]\n[";
}

template <class Out>
void append_result_column(Out& out, std::size_t index, const FunctionParam& column) {
  append_param(out, index, column, false);
}

template <class Out>
void append_result_header_end(Out& out) {
  out += "]\n";
}

template <class Out>
void append_result_end(Out& out, ResultStatus status,
                       std::optional<std::string_view> error_message) {
  // A status other than Success is written "ERROR". Without an error message the block ends at
  // "[ERROR:str]\n" with no further line.
  line(out, "[STATUS:str]");
  line(out, status == ResultStatus::Success ? "SUCCESS" : "ERROR");
  line(out, "[ERROR:str]");
  if (error_message) line(out, *error_message);
}

template <class Out>
void append_type_word(Out& out, const DslType& type) {
  // Each alternative of the type variant has its own word; a reference to field "ID" of label "o"
  // is written "@o.ID".
  std::visit(Overloaded{
                 [&](const dsl::Int&) { out += "int"; },
                 [&](const dsl::Str&) { out += "str"; },
                 [&](const dsl::Float&) { out += "float"; },
                 [&](const dsl::Any&) { out += "any"; },
                 [&](const dsl::Reference& r) {
                   out += '@';
                   out += r.label;
                   out += '.';
                   out += r.field;
                 },
             },
             type);
}

// The pieces are written into the strings of the model's writer and into the buffers of
// callers that write straight from another form.
#define TARVIK_PIECES_FOR(Out)                                                                 \
  template void append_data_header(Out&);                                                      \
  template void append_call_header(Out&, std::string_view);                                    \
  template void append_argument(Out&, std::string_view, std::string_view);                     \
  template void append_result_header(Out&, const std::vector<FunctionParam>&);                 \
  template void append_result_header_start(Out&);                                              \
  template void append_result_column(Out&, std::size_t, const FunctionParam&);                 \
  template void append_result_header_end(Out&);                                                \
  template void append_result_end(Out&, ResultStatus, std::optional<std::string_view>);        \
  template void append_type_word(Out&, const DslType&);
// The templates are defined only in this file, so these explicit instantiations are the only
// definitions other files can link to; any output type not listed here has none.
TARVIK_PIECES_FOR(std::string)
TARVIK_PIECES_FOR(TextBuffer)
#undef TARVIK_PIECES_FOR

std::string type_word(const DslType& type) {
  // The type word alone, as a new string, for callers that need it outside a larger text.
  std::string out;
  append_type_word(out, type);
  return out;
}

void append_message(std::string& out, const AgentMessage& message) {
  // The variant's active alternative picks the block writer; each message gives exactly one block.
  std::visit(Overloaded{
                 [&](const SchemaBlock& b) { append_schema(out, b); },
                 [&](const DataBlock& b) { append_data(out, b); },
                 [&](const FunctionsBlock& b) { append_functions(out, b); },
                 [&](const CallBlock& b) { append_call(out, b); },
                 [&](const ResultBlock& b) { append_result(out, b); },
             },
             message);
}

// The same text as append_message, written into a new string.
std::string write_message(const AgentMessage& message) {
  std::string out;
  append_message(out, message);
  return out;
}

}  // namespace tarvik
