#pragma once
// What the flattening of one document stores: per label, its schema, its ID counter and its
// records, found with one lookup per object. A record's cells are views: of the document's
// own texts (strings are not copied) or of texts the flattening wrote (IDs, numbers, JSON)
// into blocks that never move. The notation is written straight from these tables.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/document_tape.h"
#include "model/message.h"
#include "writer/text_buffer.h"

namespace tarvik::json {

// Hashes std::string keys so that a std::string_view finds them without a copy.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

template <class T>
using TextMap = std::unordered_map<std::string, T, TextHash, std::equal_to<>>;

// Texts written during one conversion, kept in blocks that are never moved or freed before
// the conversion ends, so views of them stay valid.
class TextArena {
 public:
  // Room for `n` bytes; commit(end) keeps what was written and returns it.
  char* room(std::size_t n) {
    if (static_cast<std::size_t>(limit_ - cursor_) < n) add_block(n);
    return cursor_;
  }
  std::string_view commit(char* end) noexcept {
    std::string_view written(cursor_, static_cast<std::size_t>(end - cursor_));
    cursor_ = end;
    return written;
  }
  std::string_view copy(std::string_view text);

 private:
  void add_block(std::size_t n);

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* cursor_ = nullptr;
  char* limit_ = nullptr;
};

// A record written as notation whose cells for arrays of objects wait until the arrays are
// flattened: it stands before byte `position` of its table's lines.
struct WaitingRecord {
  std::size_t position;
  std::vector<std::string_view> cells;
};

// The schema, counter and records of one label.
struct LabelTable {
  std::string label;
  std::int32_t next_id = 1;  // a label's IDs start at 1
  bool has_schema = false;   // stored once, by the first object of the label to finish
  std::vector<SchemaField> fields;
  // Records as notation: the finished lines, and the records that wait for cells.
  TextBuffer lines;
  std::vector<WaitingRecord> waiting;
  // Records as cells, for callers that want messages.
  std::vector<std::string_view> cells;   // every record's cells, one record after another
  std::vector<std::size_t> record_ends;  // the end of each record in `cells`
};

// A stored record whose cells may still change: a waiting record, or the first of a
// record's cells.
struct RecordRef {
  std::size_t index;
};

class RecordTables {
 public:
  // How records are kept: written as notation lines at once, or as cells for messages.
  enum class Form { Notation, Cells };
  explicit RecordTables(Form form) noexcept : form_(form) {}

  // The table of `label`, added (without schema) on first use. Tables never move.
  LabelTable& table(std::string_view label);
  // Stores the schema of `table` unless it has one; the first stored comes out first.
  void store_schema(LabelTable& table, std::vector<SchemaField> fields);
  // Takes the next ID of `table` and returns its text.
  std::string_view take_id(LabelTable& table);

  // The record being built by each open flattening, innermost last: an object's cells are
  // gathered here while its nested objects store their own records, then moved to its table.
  std::vector<std::string_view>& pending() noexcept { return pending_; }
  // Moves pending cells from `start` on into a new record of `table`. With `will_change`,
  // the record's cells may be set afterwards through the returned reference.
  RecordRef finish_record(LabelTable& table, std::size_t start, bool will_change = false);
  void set_cell(LabelTable& table, RecordRef record, std::size_t slot, std::string_view cell);

  TextArena& arena() noexcept { return arena_; }
  // Scratch text for callers that format through std::string.
  std::string& scratch() noexcept { return scratch_; }

  // Tables with a schema, in the order their schemas were stored.
  const std::vector<LabelTable*>& stored() const noexcept { return stored_; }

  // The scalar members of the document, which every array group's parent record holds.
  struct Sibling {
    std::string_view key;
    DslType type;
    std::string_view cell;
  };
  std::vector<Sibling> siblings;

 private:
  Form form_;
  std::deque<LabelTable> tables_;
  TextMap<LabelTable*> by_label_;
  std::vector<LabelTable*> stored_;
  std::vector<std::string_view> pending_;
  TextArena arena_;
  std::string scratch_;
};

// Each stored schema followed by its data, as notation, each message followed by an empty
// line.
void append_tables_notation(TextBuffer& out, const RecordTables& tables);
// The same as messages.
void append_tables_messages(std::vector<AgentMessage>& messages, const RecordTables& tables);

}  // namespace tarvik::json
