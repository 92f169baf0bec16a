#pragma once
// messages_to_document for any document builder (document_builder.h): the whole message
// list as one document object. json::messages_to_document builds a json::Value with it; the
// Python module builds Python objects.
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "json/cell_rules.h"
#include "json/document_builder.h"
#include "json/document_index.h"
#include "json/document_parts.h"
#include "json/nesting.h"
#include "model/message.h"

namespace tarvik::json {

// The "functions" and "call" members: small, so always made as json::Value.
Value functions_member(const std::vector<const FunctionDef*>& functions);
Value call_member(const CallBlock& call);

namespace detail {

inline bool starts_with_at(std::string_view name) noexcept {
  return !name.empty() && name.front() == '@';
}

// A data set is shown at the top unless it is shown elsewhere: inside its parents (it has
// an @ field) or where a reference column points at it. Without any schema nothing is
// shown elsewhere, so nothing is skipped.
inline bool shown_at_top(const DocumentIndex& index, std::string_view label,
                         const LabelEntry& entry) {
  if (!index.has_schemas) return true;
  if (entry.schema && entry.has_back_link) return false;
  return !index.referenced_labels.contains(label);
}

template <class Out>
void add_data_sets(const DocumentIndex& index, RecordNester<Out>& nester, Out& out,
                   std::vector<Member<typename Out::Node>>& members) {
  for (const auto& [label, entry] : index.labels) {
    if (!entry.has_records || !shown_at_top(index, label, entry)) continue;
    std::vector<typename Out::Node> rows;
    rows.reserve(entry.records.size());
    for (const RecordView& record : entry.records) {
      rows.push_back(nester.record_to_object(label, record));
    }
    members.push_back({label, out.array(rows)});
  }
}

template <class Out>
typename Out::Node result_row(const std::vector<FunctionParam>& params, const RecordView& row,
                              RecordNester<Out>& nester, Out& out) {
  std::vector<Member<typename Out::Node>> members;
  const std::size_t width = std::min(params.size(), row.size());
  members.reserve(width);
  for (std::size_t j = 0; j < width; ++j) {
    const FunctionParam& param = params[j];
    auto label = referred_label(param);
    if (!label) {
      members.push_back({param.name, out.typed(param.param_type, row[j])});
      continue;
    }
    const std::string_view key = starts_with_at(param.name) ? *label : param.name;
    members.push_back({key, nester.row_reference(*label, row[j])});
  }
  sort_members(members);
  return out.object(members);
}

template <class Out>
typename Out::Node result_member(const DocumentParts& parts, const ResultParts& result,
                                 RecordNester<Out>& nester, Out& out) {
  std::vector<typename Out::Node> data;
  data.reserve(result.records.end - result.records.first);
  for (std::size_t i = result.records.first; i < result.records.end; ++i) {
    data.push_back(result_row(*result.output_schema, parts.record(i), nester, out));
  }
  Value error = result.error_message ? Value(std::string(*result.error_message)) : Value(nullptr);
  const char* status = result.status == ResultStatus::Error ? "ERROR" : "SUCCESS";
  // Already in key order.
  std::vector<Member<typename Out::Node>> members;
  members.push_back({"data", out.array(data)});
  members.push_back({"error", out.cell(std::move(error))});
  members.push_back({"status", out.cell(Value(status))});
  return out.object(members);
}

}  // namespace detail

template <class Out>
typename Out::Node build_document(const DocumentParts& parts, Out& out) {
  const DocumentIndex index = build_document_index(parts);
  RecordNester<Out> nester(index, out);
  std::vector<Member<typename Out::Node>> members;
  detail::add_data_sets(index, nester, out, members);
  // Added after the data sets: a data set named "functions", "call" or "result" gives way.
  if (!index.functions.empty()) {
    members.push_back({"functions", out.cell(functions_member(index.functions))});
  }
  if (index.last_call) members.push_back({"call", out.cell(call_member(*index.last_call))});
  if (index.last_result) {
    members.push_back({"result", detail::result_member(parts, *index.last_result, nester, out)});
  }
  sort_members(members);
  return out.object(members);
}

}  // namespace tarvik::json
