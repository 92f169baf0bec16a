// Result block: "[RESULT]", a column header "[name:type|...]", record lines, "[STATUS:str]",
// "SUCCESS" or "ERROR", "[ERROR:str]" and at most one line of error message.
#include <string>
#include <utility>

#include "parser/blocks.h"
#include "parser/record.h"
#include "parser/trim.h"
#include "parser/type_words.h"

namespace tarvik {
namespace {

// Columns are never required. A header without any colon ("[]", "none") has no columns.
// `columns` is emptied first.
std::optional<ParseError> read_columns(LineCursor& lines, std::vector<FunctionParam>& columns) {
  columns.clear();
  const std::optional<std::string_view> line = lines.next_line();
  if (!line) return ParseError::unexpected_end();
  const std::string_view header = strip_brackets(trim(*line));
  if (header.find(':') == std::string_view::npos) return std::nullopt;
  return for_each_definition(
      header, LineFault::InvalidResultHeader,
      [&](const Definition& d) -> std::optional<ParseError> {
        Result<DslType, ParseError> type = parse_type(d.type_text);
        if (!type) return std::move(type).error();
        columns.push_back(FunctionParam{std::string(d.name), std::move(type).value(), false});
        return std::nullopt;
      });
}

// Records up to and including "[STATUS:str]"; blank lines among them are skipped.
std::optional<ParseError> read_records(LineCursor& lines, std::vector<std::string_view>& values,
                                       MessageSink& sink) {
  while (true) {
    const std::optional<std::string_view> line = lines.peek();
    if (!line) return ParseError::unexpected_end();
    const std::string_view text = trim(*line);
    lines.consume();
    if (text.empty()) continue;
    if (text.front() == '[') {
      if (text == "[STATUS:str]") return std::nullopt;
      return ParseError::malformed(LineFault::ExpectedStatusHeader, text);
    }
    split_values(text, values, lines.text_end());
    sink.record(values);
  }
}

Result<ResultStatus, ParseError> read_status(LineCursor& lines) {
  const std::optional<std::string_view> line = lines.next_line();
  if (!line) return ParseError::unexpected_end();
  const std::string_view text = trim(*line);
  if (text == "SUCCESS") return ResultStatus::Success;
  if (text == "ERROR") return ResultStatus::Error;
  return ParseError::malformed(LineFault::UnknownStatus, text);
}

std::optional<ParseError> read_error_header(LineCursor& lines) {
  const std::optional<std::string_view> line = lines.next_line();
  if (!line) return ParseError::unexpected_end();
  const std::string_view text = trim(*line);
  if (text != "[ERROR:str]") return ParseError::malformed(LineFault::ExpectedErrorHeader, text);
  return std::nullopt;
}

// One optional line, whatever the status. A blank line is taken and means no message; a line
// beginning with "[" is left for the main loop.
std::optional<std::string_view> read_error_message(LineCursor& lines) {
  const std::optional<std::string_view> line = lines.peek();
  if (!line) return std::nullopt;
  const std::string_view text = trim(*line);
  if (!text.empty() && text.front() == '[') return std::nullopt;
  lines.consume();
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::optional<ParseError> read_result_block(LineCursor& lines, ReaderBuffers& buffers,
                                            MessageSink& sink) {
  lines.consume();
  if (std::optional<ParseError> error = read_columns(lines, buffers.columns)) return error;
  sink.begin_result(buffers.columns);

  if (std::optional<ParseError> error = read_records(lines, buffers.values, sink)) return error;
  Result<ResultStatus, ParseError> status = read_status(lines);
  if (!status) return std::move(status).error();
  if (std::optional<ParseError> error = read_error_header(lines)) return error;
  sink.end_result(status.value(), read_error_message(lines));
  return std::nullopt;
}

}  // namespace tarvik
