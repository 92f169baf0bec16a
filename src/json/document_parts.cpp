#include "json/document_parts.h"

#include <functional>

#include "model/overloaded.h"

namespace tarvik::json {
namespace {

void add_records(DocumentParts& parts, const std::vector<Record>& records,
                 std::vector<std::string_view>& values) {
  for (const Record& record : records) {
    values.assign(record.begin(), record.end());
    parts.add_record(values);
  }
}

RecordRange added_since(const DocumentParts& parts, std::size_t first) {
  return RecordRange{first, parts.record_count()};
}

}  // namespace

DocumentParts parts_of(const std::vector<AgentMessage>& messages) {
  DocumentParts parts;
  std::vector<std::string_view> values;
  for (const AgentMessage& message : messages) {
    std::visit(Overloaded{
                   [&](const SchemaBlock& schema) { parts.schemas.push_back(&schema); },
                   [&](const DataBlock& data) {
                     // Records that no schema applied to have no label to be shown under.
                     if (!data.schema_label) return;
                     const std::size_t first = parts.record_count();
                     add_records(parts, data.records, values);
                     parts.data_sets.push_back({*data.schema_label, added_since(parts, first)});
                   },
                   [&](const FunctionsBlock& block) {
                     for (const FunctionDef& function : block.functions) {
                       parts.functions.push_back(&function);
                     }
                   },
                   [&](const CallBlock& call) { parts.last_call = &call; },
                   [&](const ResultBlock& result) {
                     const std::size_t first = parts.record_count();
                     add_records(parts, result.records, values);
                     std::optional<std::string_view> error;
                     if (result.error_message) error = *result.error_message;
                     parts.last_result = ResultParts{&result.output_schema,
                                                     added_since(parts, first), result.status,
                                                     error};
                   },
               },
               message);
  }
  return parts;
}

DocumentCollector::DocumentCollector(std::string_view text) : text_(text) {
  // Room for a value in every three bytes and a record in every eight: more than a text
  // holds, so that reading never regrows (copying all that was read into fresh pages). The
  // room that stays unused is never touched, so it costs no memory (large pages are taken
  // only where written).
  parts_.cells.reserve(text.size() / 3 + 1);
  parts_.starts.reserve(text.size() / 8 + 2);
}

std::string_view DocumentCollector::kept(std::string_view view) {
  if (view.empty()) return std::string_view();
  // Compared as addresses in one ordering that holds for unrelated pointers too.
  const std::less_equal<const char*> at_or_before;
  if (at_or_before(text_.data(), view.data()) &&
      at_or_before(view.data() + view.size(), text_.data() + text_.size())) {
    return view;
  }
  return copies_.emplace_back(view);
}

void DocumentCollector::message(AgentMessage message) {
  const AgentMessage& block = blocks_.emplace_back(std::move(message));
  if (const auto* schema = std::get_if<SchemaBlock>(&block)) {
    parts_.schemas.push_back(schema);
  } else if (const auto* functions = std::get_if<FunctionsBlock>(&block)) {
    for (const FunctionDef& function : functions->functions) parts_.functions.push_back(&function);
  }
}

// Calls are few and small, and only the last one is shown: it is kept whole.
void DocumentCollector::call(std::string_view function_name,
                             std::span<const Argument> arguments) {
  call_.function_name.assign(function_name);
  call_.arguments.clear();
  for (const auto& [key, value] : arguments) call_.arguments.emplace_back(key, value);
  parts_.last_call = &call_;
}

void DocumentCollector::begin_data(std::optional<std::string_view> schema_label) {
  // The label belongs to the reader's current schema, which a later schema replaces.
  open_label_.reset();
  if (schema_label) open_label_ = copies_.emplace_back(*schema_label);
  // Records of a data block that no schema applied to are never shown: not kept.
  keeping_ = open_label_.has_value();
  open_first_ = records_so_far();
}

void DocumentCollector::end_data() {
  if (open_label_) {
    parts_.data_sets.push_back({*open_label_, RecordRange{open_first_, records_so_far()}});
  }
  open_label_.reset();
  keeping_ = false;
}

void DocumentCollector::begin_result(const std::vector<FunctionParam>& output_schema) {
  result_columns_.push_back(output_schema);
  keeping_ = true;
  open_first_ = records_so_far();
}

void DocumentCollector::end_result(ResultStatus status,
                                   std::optional<std::string_view> error_message) {
  std::optional<std::string_view> error;
  if (error_message) error = copies_.emplace_back(*error_message);
  parts_.last_result =
      ResultParts{&result_columns_.back(), RecordRange{open_first_, records_so_far()}, status,
                  error};
  keeping_ = false;
}

void DocumentCollector::record(std::span<const std::string_view> values) {
  if (!keeping_) return;
  for (const std::string_view value : values) parts_.cells.push_back(kept(value));
  parts_.starts.push_back(parts_.cells.size());
}

}  // namespace tarvik::json
