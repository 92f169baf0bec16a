#pragma once
// What the document mapping needs of a message list, with every record reduced to views of
// its values. Built from messages (messages_to_document), or straight from the notation text
// while it is read (DocumentCollector), which then never makes the records of the model:
// one owned string per cell and one vector per record, most of the cost of reading.
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/message.h"
#include "parser/message_sink.h"
#include "writer/large_pages.h"

namespace tarvik::json {

// The values of one record, in order. Copied freely; the values belong to the parts.
class RecordView {
 public:
  RecordView(const std::string_view* first, std::size_t count) : first_(first), count_(count) {}

  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  std::string_view front() const noexcept { return first_[0]; }
  std::string_view operator[](std::size_t i) const noexcept { return first_[i]; }

 private:
  const std::string_view* first_;
  std::size_t count_;
};

// Many records' views, as the document index keeps them per label.
using RecordList = std::vector<RecordView, LargePageAllocator<RecordView>>;

// Records [first, end) of DocumentParts::record.
struct RecordRange {
  std::size_t first = 0;
  std::size_t end = 0;
};

// The records of one Data message that a schema applied to.
struct DataSetParts {
  std::string_view label;
  RecordRange records;
};

struct ResultParts {
  const std::vector<FunctionParam>* output_schema = nullptr;
  RecordRange records;
  ResultStatus status = ResultStatus::Success;
  std::optional<std::string_view> error_message;
};

struct DocumentParts {
  std::vector<const SchemaBlock*> schemas;  // in message order
  std::vector<DataSetParts> data_sets;      // in message order; unlabelled ones left out
  std::vector<const FunctionDef*> functions;
  const CallBlock* last_call = nullptr;
  std::optional<ResultParts> last_result;

  // Every record's values, record after record: record i is cells[starts[i], starts[i + 1]).
  std::vector<std::string_view, LargePageAllocator<std::string_view>> cells;
  std::vector<std::size_t, LargePageAllocator<std::size_t>> starts{0};

  std::size_t record_count() const noexcept { return starts.size() - 1; }
  RecordView record(std::size_t i) const noexcept {
    return RecordView(cells.data() + starts[i], starts[i + 1] - starts[i]);
  }
  void add_record(std::span<const std::string_view> values) {
    cells.insert(cells.end(), values.begin(), values.end());
    starts.push_back(cells.size());
  }
};

// The parts of `messages`, which must outlive them.
DocumentParts parts_of(const std::vector<AgentMessage>& messages);

// Collects the parts of a notation text as the reader hands it over block by block
// (Parser::read_messages(text, sink)). Values that lie inside `text` are kept as views of it,
// so `text` must outlive the collector; anything else the reader passes is copied.
class DocumentCollector final : public MessageSink {
 public:
  explicit DocumentCollector(std::string_view text);

  const DocumentParts& parts() const noexcept { return parts_; }

  void message(AgentMessage message) override;
  void call(std::string_view function_name, std::span<const Argument> arguments) override;
  void begin_data(std::optional<std::string_view> schema_label) override;
  void end_data() override;
  void begin_result(const std::vector<FunctionParam>& output_schema) override;
  void end_result(ResultStatus status, std::optional<std::string_view> error_message) override;
  void record(std::span<const std::string_view> values) override;

 private:
  // `view` itself when it lies inside the text, else a view of a kept copy.
  std::string_view kept(std::string_view view);
  std::size_t records_so_far() const noexcept { return parts_.record_count(); }

  std::string_view text_;
  DocumentParts parts_;
  // Owned here, at fixed addresses: what the parts point at besides the text.
  std::deque<AgentMessage> blocks_;
  std::deque<std::string> copies_;
  std::deque<std::vector<FunctionParam>> result_columns_;
  CallBlock call_;
  std::optional<std::string_view> open_label_;  // of the open data block; none when unlabelled
  std::size_t open_first_ = 0;                  // the first record of the open block
  bool keeping_ = false;                        // whether the open block's records are kept
};

}  // namespace tarvik::json
